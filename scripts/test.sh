#!/usr/bin/env bash
# Builds and runs every test: a normal build, then a build with
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded tests under
# ThreadSanitizer, then the libFuzzer targets (clang-14, ASan + UBSan) for
# about 15 s each on their seeds. Warnings are errors. Any sanitizer report
# fails the run.
# A failing test is run once more before the pass fails: the host tests run
# many processes side by side and a loaded machine has made one flake.
#   scripts/test.sh            every pass
#   scripts/test.sh normal     one pass only (normal, asan, tsan or fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
passes=("${@:-normal asan tsan fuzz}")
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

for pass in "${passes[@]}"; do
  echo "== test pass: $pass"
  case "$pass" in
    normal)
      configure build
      ninja -C build -j "$jobs"
      ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900 --repeat until-pass:2
      ;;
    asan)
      # The new-user test builds its own tree from scratch: once, in the normal pass, is enough.
      configure build-asan -DTAVO_SANITIZE=ON -DTAVO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
      ninja -C build-asan -j "$jobs"
      ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 1200 --repeat until-pass:2 -E SdkNewUser
      ;;
    tsan)
      # Only the tests that run several threads.
      configure build-tsan -DTAVO_TSAN=ON -DTAVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
      # The short soak streams face data from two host threads into tavo-host.
      ninja -C build-tsan -j "$jobs" tavo_module_tests tavo_engine_tests tavo-host
      ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 1200 --repeat until-pass:2 -R 'Thread|Concurren|Stress|WorkerPool|TextureRequest|SoakShort' -E 'GltfRender|Jvm|Java'
      ;;
    fuzz)
      # Each libFuzzer target for a bounded time (scripts/fuzz.sh runs them longer).
      CC=clang-14 CXX=clang++-14 configure build-fuzz -DTAVO_FUZZ=ON -DTAVO_TESTS=OFF -DTAVO_BENCH=OFF
      ninja -C build-fuzz -j "$jobs"
      ctest --test-dir build-fuzz --output-on-failure -j "$jobs" --timeout 600
      ;;
    *) echo "unknown pass $pass (normal, asan, tsan, fuzz)"; exit 2 ;;
  esac
done
echo "== all test passes succeeded"
