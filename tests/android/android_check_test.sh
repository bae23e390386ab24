#!/usr/bin/env bash
# The Android compile gate fails on code that only Android compiles: a copy of
# the Android asset reader is checked as it stands (passes), with an error and
# with a warning put inside its `#ifdef __ANDROID__` block (both fail, naming
# the file and line).
#   tests/android/android_check_test.sh BUILD_DIR
set -euo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

original="$tree/src/engine/io/android_assets.cpp"
copy="$work/src/engine/io/android_assets.cpp"
mkdir -p "$(dirname "$copy")" "$work/build"
# The copy compiles with the original's flags.
python3 - "$build/compile_commands.json" "$original" "$copy" "$work/build/compile_commands.json" <<'PY'
import json, os, sys
commands, original, copy, out = sys.argv[1:5]
entry = next(e for e in json.load(open(commands))
             if os.path.normpath(os.path.join(e["directory"], e["file"])) == original)
entry = dict(entry, file=copy)
if "command" in entry:
    entry["command"] = entry["command"].replace(original, copy)
json.dump([entry], open(out, "w"))
PY

# The first line inside the block that holds the Android reader.
line=$(grep -n '^#ifdef __ANDROID__' "$original" | sed -n 2p | cut -d: -f1)
[ -n "$line" ] || { echo "FAIL: no second #ifdef __ANDROID__ block in $original"; exit 1; }
inside=$((line + 1))

failures=0
run_case() {  # name, text put after the #ifdef line ('' for none), expected: pass|fail
  local name=$1 text=$2 expected=$3 output status=0
  if [ -n "$text" ]; then
    sed "${line}a\\
$text" "$original" > "$copy"
  else
    cp "$original" "$copy"
  fi
  output=$("$tree/scripts/android-check.sh" --root "$work/src" -j 1 "$work/build" 2>&1) || status=$?
  if [ "$expected" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL $name: the gate failed on the unchanged file:"; echo "$output"; failures=$((failures + 1))
  elif [ "$expected" = fail ] && [ $status -eq 0 ]; then
    echo "FAIL $name: the gate passed"; echo "$output"; failures=$((failures + 1))
  elif [ "$expected" = fail ] && ! grep -q "android_assets.cpp:$inside:" <<< "$output"; then
    echo "FAIL $name: no diagnostic at android_assets.cpp:$inside:"; echo "$output"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case "unchanged" "" pass
run_case "error inside #ifdef __ANDROID__" "int AndroidOnly() { return undeclaredOnAndroid; }" fail
run_case "warning inside #ifdef __ANDROID__" "inline bool AndroidOnly(int a, unsigned b) { return a < b; }" fail
exit $failures
