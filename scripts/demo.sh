#!/usr/bin/env bash
# The main job: builds the module and runs tavo-host on the built-in sample
# content. Output (dumps, captures) goes to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
ninja -C build -j "$(nproc)" tavo-host
mkdir -p out/demo
root=$PWD
# The chat room: six players seated, speaking, a pose, a screenshot. Run from
# out/demo, where the host's screenshot folder "./" then is.
cd out/demo
"$root/build/apps/tavo-host/tavo-host" --script "$root/examples/chatroom.jsonl" --out . --size 720x1280 "$@"
echo "demo: output in out/demo/"
