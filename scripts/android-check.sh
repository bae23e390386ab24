#!/usr/bin/env bash
# The Android compile gate: every source file of src/ compiled for Android
# (clang++-14 -fsyntax-only -D__ANDROID__ -D__ANDROID_API__=26) against
# Android's own headers, so the code inside `#ifdef __ANDROID__` is compiled
# here although no NDK is installed. Any error or warning fails the gate.
#
#   scripts/android-check.sh [--root DIR] [-j N] [BUILD_DIR]
#
# BUILD_DIR (default: build) gives each file's include paths and definitions
# through its compile_commands.json; without one there, the tree is configured
# (not built) into BUILD_DIR first. --root checks the files under DIR instead
# of the tree's src/ (the gate's own test uses it).
#
# Headers, in search order:
#   scripts/android-headers/             the NDK declarations Debian lacks
#   /usr/include/android/nativehelper    Android's jni.h (android-libnativehelper-dev),
#                                        never the desktop JDK's: the JNI
#                                        invocation API differs between them
#   /usr/include/android                 android/asset_manager*.h,
#                                        native_window_jni.h, log.h
# Bionic's availability macros come from scripts/android-headers/bionic_cdefs.h.
set -euo pipefail
tree="$(cd "$(dirname "$0")/.." && pwd)"

root="$tree/src"
jobs=""
build="build"
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$(cd "$2" && pwd)"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    -*) echo "android-check: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done

for header in /usr/include/android/nativehelper/jni.h /usr/include/android/android/asset_manager_jni.h \
              /usr/include/android/android/native_window_jni.h /usr/include/android/android/log.h; do
  if [ ! -f "$header" ]; then
    echo "android-check: $header is missing: run scripts/setup.sh (Debian's Android headers)" >&2
    exit 1
  fi
done
command -v clang++-14 > /dev/null || { echo "android-check: clang++-14 is missing: run scripts/setup.sh" >&2; exit 1; }

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
fi

exec python3 - "$tree" "$root" "$build/compile_commands.json" "$jobs" <<'EOF'
import concurrent.futures, json, os, shlex, subprocess, sys, time

tree, root, commands_file, jobs = sys.argv[1:5]
jobs = int(jobs) if jobs else len(os.sched_getaffinity(0))

android_flags = [
    "-fsyntax-only", "-D__ANDROID__", "-D__ANDROID_API__=26",
    "-include", f"{tree}/scripts/android-headers/bionic_cdefs.h",
    "-isystem", f"{tree}/scripts/android-headers",
    "-isystem", "/usr/include/android/nativehelper",
    "-isystem", "/usr/include/android",
    "-Wall", "-Wextra", "-Wpedantic", "-Wno-missing-field-initializers", "-Werror",
]

def kept_flags(command):
    """The include paths, definitions and language standard of a compile command,
    without the desktop JDK's include paths."""
    args = shlex.split(command)
    kept = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-I", "-isystem", "-D") and i + 1 < len(args):
            flag, value = a, args[i + 1]
            i += 2
        elif a.startswith(("-I", "-D")):
            flag, value = a[:2], a[2:]
            i += 1
        else:
            if a.startswith("-std="):
                kept.append(a)
            i += 1
            continue
        if flag != "-D" and "/jvm/" in value:
            continue
        kept += [flag, value]
    return kept

with open(commands_file) as f:
    entries = json.load(f)
files = {}
for e in entries:
    path = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if path.startswith(root + os.sep) and path.endswith(".cpp") and path not in files:
        command = e.get("command") or shlex.join(e["arguments"])
        files[path] = kept_flags(command)
if not files:
    print(f"android-check: no source file under {root} in {commands_file}", file=sys.stderr)
    sys.exit(1)

def check(path):
    result = subprocess.run(["clang++-14", *android_flags, *files[path], path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return path, result.returncode, result.stdout

start = time.monotonic()
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, code, output in pool.map(check, sorted(files)):
        if code != 0 or output.strip():
            failed.append(path)
            sys.stdout.write(output)
seconds = time.monotonic() - start
if failed:
    print(f"android-check: {len(failed)} of {len(files)} files fail to compile for Android:", file=sys.stderr)
    for path in failed:
        print(f"  {os.path.relpath(path, tree)}", file=sys.stderr)
    sys.exit(1)
print(f"android-check: {len(files)} files compile for Android (API 26) in {seconds:.0f} s on {jobs} cores")
EOF
