#!/usr/bin/env bash
# Builds and runs every test: a normal build; then one clang-14 build with
# AddressSanitizer + UndefinedBehaviorSanitizer that runs the unit tests and
# the libFuzzer targets (about 15 s each on their seeds) from the same library
# objects; then the threaded tests under ThreadSanitizer, in a build of only
# what they need. Warnings are errors. Any sanitizer report fails the run.
# A failing test is run once more before the pass fails: the host tests run
# many processes side by side and a loaded machine has made one flake (fuzz
# targets are not retried: what they find may not come back).
# At the end, and when a pass fails, the wall time of each pass is printed.
#   scripts/test.sh            every pass
#   scripts/test.sh normal     one pass only (normal, asan or tsan; fuzz is the asan pass)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
passes=("${@:-normal asan tsan}")
read -r -a passes <<< "${passes[*]}"

# ccache hits across clones of the tree: paths relative to it, no cwd in the hash.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTAVO_WERROR=ON "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
}

pass_times=()
print_pass_times() {
  [ ${#pass_times[@]} -eq 0 ] && return
  echo "== pass times (wall):"
  printf '   %s\n' "${pass_times[@]}"
}
trap print_pass_times EXIT

for pass in "${passes[@]}"; do
  echo "== test pass: $pass"
  pass_start=$(date +%s)
  case "$pass" in
    normal)
      configure build
      ninja -C build -j "$jobs"
      ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:2
      ;;
    asan|fuzz)
      # One tree for the unit tests and the fuzz targets. The new-user test
      # builds its own tree from scratch: once, in the normal pass, is enough.
      CC=clang-14 CXX=clang++-14 configure build-asan -DTAVO_SANITIZE=ON -DTAVO_FUZZ=ON -DTAVO_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug
      ninja -C build-asan -j "$jobs"
      ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1200 --repeat until-pass:2 -LE fuzz
      ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -L fuzz
      ;;
    tsan)
      # Only the tests that run several threads (tests/CMakeLists.txt lists their
      # files; this build compiles no other test). Line tables are enough for the
      # reports' stacks. The sample content is the one the normal tree packs (up to
      # date after the normal pass: nothing to do then).
      configure build
      ninja -C build -j "$jobs" tavo_content
      configure build-tsan -DTAVO_TSAN=ON -DTAVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
        -DTAVO_PREBUILT_CONTENT="$PWD/build/content"
      # The short soak streams face data from two host threads into tavo-host.
      ninja -C build-tsan -j "$jobs" tavo_module_tests tavo_engine_tests tavo-host
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 1200 --repeat until-pass:2 -R 'Thread|Concurren|Stress|WorkerPool|TextureRequest|SoakShort' -E 'GltfRender|Jvm|Java'
      ;;
    *) echo "unknown pass $pass (normal, asan, tsan)"; exit 2 ;;
  esac
  pass_times+=("$pass: $(( $(date +%s) - pass_start )) s")
done
echo "== all test passes succeeded"
