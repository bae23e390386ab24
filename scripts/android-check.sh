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
#
# The headers most files share (the standard library's and glm's) are parsed
# once for each set of flags, into a precompiled header, instead of once for
# every file. A file takes one only when it includes every header of it itself
# (its dependencies as BUILD_DIR's last build recorded them): what it compiles
# is then what it would compile without. Without such a record (a build folder
# only configured, or a copy of a file as the gate's own test makes), every file
# is compiled on its own.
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

exec python3 - "$tree" "$root" "$build" "$jobs" <<'EOF'
import collections, concurrent.futures, json, os, shlex, subprocess, sys, tempfile, time

tree, root, build, jobs = sys.argv[1:5]
commands_file = os.path.join(build, "compile_commands.json")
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

# The shared headers, in the order a precompiled header includes them: the
# standard library's that most files include; then, for the files that include
# them too, glm as engine/math.h includes it and the rest of those files' common
# standard headers. A file takes the longest list it includes all of.
COMMON_HEADERS = ["string_view", "string", "tuple", "vector", "array", "ostream", "memory", "unordered_map",
                  "functional"]
SHARED_HEADERS = [COMMON_HEADERS, COMMON_HEADERS + ["optional", "cmath", "glm/glm.hpp", "glm/gtc/quaternion.hpp"]]
# A set of flags and headers gets its precompiled header when this many files take it.
SHARED_MIN_FILES = 4

def output_of(command):
    args = shlex.split(command)
    return args[args.index("-o") + 1] if "-o" in args else None

def recorded_dependencies():
    """Each object's headers as the build folder's last build recorded them."""
    try:
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in text.splitlines():
        if line and not line[0].isspace():
            current = line.split(": #deps")[0] if ": #deps" in line else None
            if current is not None:
                deps[current] = set()
        elif line.strip() and current is not None:
            deps[current].add(line.strip())
    return deps

def shared_headers_of(headers):
    """The index of the longest list of SHARED_HEADERS that a file with these
    dependencies includes all of, or None."""
    def found(name):
        if name.startswith("glm/"):
            return any(h.endswith("/" + name) for h in headers)
        return any(h.endswith("/" + name) and "/c++/" in h for h in headers)
    taken = [i for i, names in enumerate(SHARED_HEADERS) if all(found(n) for n in names)]
    return taken[-1] if taken else None

with open(commands_file) as f:
    entries = json.load(f)
deps = recorded_dependencies()
files, shares = {}, {}
for e in entries:
    path = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if path.startswith(root + os.sep) and path.endswith(".cpp") and path not in files:
        command = e.get("command") or shlex.join(e["arguments"])
        files[path] = kept_flags(command)
        headers = deps.get(output_of(command) or "")
        shared = shared_headers_of(headers) if headers else None
        if shared is not None:
            shares[path] = shared
if not files:
    print(f"android-check: no source file under {root} in {commands_file}", file=sys.stderr)
    sys.exit(1)

start = time.monotonic()
work = tempfile.TemporaryDirectory(prefix="android-check-")
by_group = collections.defaultdict(list)
for path, shared in shares.items():
    by_group[(tuple(files[path]), shared)].append(path)
groups = [group for group, paths in by_group.items() if len(paths) >= SHARED_MIN_FILES]

def precompile(index):
    flags, shared = groups[index]
    source = os.path.join(work.name, f"shared-{index}.hpp")
    with open(source, "w") as f:
        f.writelines(f"#include <{name}>\n" for name in SHARED_HEADERS[shared])
    pch = os.path.join(work.name, f"shared-{index}.pch")
    result = subprocess.run(["clang++-14", *[a for a in android_flags if a != "-fsyntax-only"], *flags,
                             "-x", "c++-header", source, "-o", pch],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return groups[index], pch if result.returncode == 0 and not result.stdout.strip() else None

pch_of = {}
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for group, pch in pool.map(precompile, range(len(groups))):
        if pch:  # headers that do not precompile cleanly: their files are compiled on their own
            for path in by_group[group]:
                pch_of[path] = pch

def check(path):
    pch = ["-include-pch", pch_of[path]] if path in pch_of else []
    result = subprocess.run(["clang++-14", *android_flags, *pch, *files[path], path],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return path, result.returncode, result.stdout

failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    # The longest first: the files that parse every header alone.
    for path, code, output in pool.map(check, sorted(files, key=lambda p: (p in pch_of, p))):
        if code != 0 or output.strip():
            failed.append(path)
            sys.stdout.write(output)
seconds = time.monotonic() - start
work.cleanup()
if failed:
    print(f"android-check: {len(failed)} of {len(files)} files fail to compile for Android:", file=sys.stderr)
    for path in failed:
        print(f"  {os.path.relpath(path, tree)}", file=sys.stderr)
    sys.exit(1)
print(f"android-check: {len(files)} files compile for Android (API 26) in {seconds:.0f} s on {jobs} cores "
      f"({len(pch_of)} with the shared headers precompiled)")
EOF
