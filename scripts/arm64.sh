#!/usr/bin/env bash
# The arm64 check: the library, the tools and the unit tests cross-built for
# aarch64 (g++-aarch64-linux-gnu) against a sysroot of Debian's arm64 packages,
# then every unit-test binary run under qemu-user. Not part of CI (a cold
# two-core machine has no time for a second whole build).
#
#   scripts/arm64.sh [-j N] [NATIVE_BUILD_DIR]
#
# The sysroot is made without installing anything: a private apt state
# (build-arm64/apt, arm64 only) resolves and downloads the packages, and
# dpkg-deb -x unpacks them into build-arm64/sysroot. A multiarch install would
# not do: installing libsimdjson-dev:arm64 removes the amd64 one. The content is
# packed by the native build's tavo-bundle (NATIVE_BUILD_DIR, default build).
# The results, one line per test binary, are written to build-arm64/results.txt.
# Tests that start an arm64 child process (death tests, runs of tavo-bundle)
# fail under qemu-user unless binfmt_misc runs arm64 binaries through it.
set -euo pipefail
cd "$(dirname "$0")/.."
tree="$PWD"

jobs=4
native="build"
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    *) native="$1"; shift ;;
  esac
done
native="$(cd "$native" && pwd)"
out="$tree/build-arm64"
build="$out/build"
sysroot="$out/sysroot"
apt_state="$out/apt"
mkdir -p "$out"

for tool in aarch64-linux-gnu-g++ qemu-aarch64 dpkg-deb apt-get; do
  command -v "$tool" > /dev/null || { echo "arm64: $tool is missing (g++-aarch64-linux-gnu, qemu-user)" >&2; exit 1; }
done
[ -x "$native/apps/tavo-bundle/tavo-bundle" ] ||
  { echo "arm64: build the native tree first (ninja -C $native tavo-bundle)" >&2; exit 1; }

# The libraries of the build, as arm64 packages (their dependencies come along).
packages=(
  libgtest-dev libgmock-dev libglm-dev libsimdjson-dev nlohmann-json3-dev
  libtinygltf-dev libstb-dev libmeshoptimizer-dev libzstd-dev libxxhash-dev
  libcurl4-openssl-dev libcpp-httplib-dev libspng-dev libturbojpeg0-dev libfreetype-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libminizip-dev zlib1g-dev libtweeny-dev
)

start=$(date +%s)
if [ ! -f "$sysroot.stamp" ] || [ "$(cat "$sysroot.stamp")" != "${packages[*]}" ]; then
  echo "== arm64 sysroot: downloading and unpacking ${#packages[@]} packages and their dependencies"
  rm -rf "$apt_state" "$sysroot"
  mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$sysroot"
  : > "$apt_state/status"
  cat > "$apt_state/apt.conf" <<EOF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Install-Recommends "false";
Dir::State "$apt_state";
Dir::State::Lists "$apt_state/lists";
Dir::State::status "$apt_state/status";
Dir::Cache "$apt_state/cache";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "/dev/null";
Debug::NoLocking "true";
EOF
  export APT_CONFIG="$apt_state/apt.conf"
  apt-get update -qq
  apt-get install -y -qq --download-only "${packages[@]}" > "$out/apt.log"
  unset APT_CONFIG
  for deb in "$apt_state"/cache/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  echo "${packages[*]}" > "$sysroot.stamp"
fi

jdk="$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")"
cat > "$out/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT $sysroot)
set(CMAKE_FIND_ROOT_PATH $sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;$sysroot)
set(ENV{PKG_CONFIG_LIBDIR} $sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} $sysroot)
EOF

# JNI: the headers only (the same on every Linux architecture); nothing links the VM.
echo "== arm64 configure"
export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$out/toolchain.cmake" -DTAVO_WERROR=ON \
  -DTAVO_BENCH=OFF -DTAVO_CONTENT_TOOL="$native/apps/tavo-bundle/tavo-bundle" \
  -DJAVA_HOME="$jdk" -DJAVA_INCLUDE_PATH="$jdk/include" -DJAVA_INCLUDE_PATH2="$jdk/include/linux" \
  -DJAVA_AWT_INCLUDE_PATH="$jdk/include" -DJAVA_JVM_LIBRARY="$jdk/lib/server/libjvm.so" \
  -DJAVA_AWT_LIBRARY="$jdk/lib/libjawt.so" > "$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }

binaries=(tavo_engine_tests tavo_module_tests tavo_content_tests tavo_reliability_tests tavo_tools_tests
          tavo_bridge_tests)
echo "== arm64 build (tavo, tavo-host, tavo-bundle and the unit tests)"
ninja -C "$build" -j "$jobs" tavo tavo_aar tavo-host tavo-bundle "${binaries[@]}" > "$out/build.log" 2>&1 ||
  { tail -50 "$out/build.log"; exit 1; }
built=$(date +%s)

# The Android library package's layout, with this build's library in it.
echo "== arm64 tavo.aar"
unzip -l "$build/tavo.aar" | tee "$out/aar.txt"
for entry in AndroidManifest.xml classes.jar jni/arm64-v8a/libtavo.so; do
  grep -q " $entry\$" "$out/aar.txt" || { echo "arm64: tavo.aar has no $entry" >&2; exit 1; }
done
unzip -p "$build/tavo.aar" jni/arm64-v8a/libtavo.so > "$out/libtavo.so"
file -b "$out/libtavo.so" | tee -a "$out/aar.txt"
grep -q "ARM aarch64" "$out/aar.txt" || { echo "arm64: libtavo.so in tavo.aar is not aarch64" >&2; exit 1; }
unzip -p "$build/tavo.aar" classes.jar > "$out/classes.jar"
unzip -l "$out/classes.jar" > "$out/classes.txt"
grep -q "com/tavo/avatar/TavoModule.class" "$out/classes.txt" ||
  { echo "arm64: classes.jar has no com/tavo/avatar/TavoModule.class" >&2; exit 1; }

echo "== arm64 unit tests under qemu-aarch64"
: > "$out/results.txt"
failed=0
for binary in "${binaries[@]}"; do
  path=$(find "$build/tests" -name "$binary" -type f | head -1)
  t0=$(date +%s)
  status=0
  (cd "$build/tests" && qemu-aarch64 -L "$sysroot" "$path" --gtest_brief=1) > "$out/$binary.log" 2>&1 || status=$?
  t1=$(date +%s)
  ran=$(grep -a -oE '^\[==========\] [0-9]+ tests? from' "$out/$binary.log" | grep -oE '[0-9]+' | head -1 || true)
  passed=$(grep -a -oE '^\[  PASSED  \] [0-9]+' "$out/$binary.log" | grep -oE '[0-9]+$' || true)
  summary="${passed:-0} of ${ran:-?} tests pass"
  line="$binary: $([ $status -eq 0 ] && echo passed || echo "FAILED (exit $status)") in $((t1 - t0)) s; $summary"
  echo "$line" | tee -a "$out/results.txt"
  grep -a -E '^\[  FAILED  \] [A-Za-z]' "$out/$binary.log" | sed 's/^/    /' | tee -a "$out/results.txt" || true
  [ $status -eq 0 ] || failed=$((failed + 1))
done
echo "arm64: sysroot and build $((built - start)) s, tests $(( $(date +%s) - built )) s; $failed of ${#binaries[@]} binaries failed" |
  tee -a "$out/results.txt"
exit $((failed > 0))
