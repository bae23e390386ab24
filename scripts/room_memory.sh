#!/usr/bin/env bash
# Resident memory of the six-player chat room (examples/chatroom.jsonl) with
# the null renderer and with OpenGL ES, and the heap's largest allocation
# sites (heaptrack). docs/PERFORMANCE.md holds the last run's figures.
#   scripts/room_memory.sh [TAVO_HOST] [CONTENT]
# Defaults: build/apps/tavo-host/tavo-host and its build/content.
set -euo pipefail
cd "$(dirname "$0")/.."

host=${1:-build/apps/tavo-host/tavo-host}
content=${2:-build/content}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for render in none gl; do
  /usr/bin/time -f "%M" -o "$out/rss-$render" "$host" --content "$content" --script examples/chatroom.jsonl \
    --out "$out" --render "$render" > /dev/null 2> "$out/stderr-$render"
  echo "resident peak, --render $render: $(( $(cat "$out/rss-$render") / 1024 )) MB"
done

if command -v heaptrack > /dev/null; then
  heaptrack -o "$out/heap" "$host" --content "$content" --script examples/chatroom.jsonl --out "$out" \
    --render none > /dev/null 2>&1
  heaptrack_print -f "$out"/heap.*.zst --print-peaks 1 --peak-limit 8 --print-allocators 0 \
    --print-temporary 0 --print-leaks 0 --print-histogram 0 --print-flamegraph 0 2> /dev/null |
    sed -n '/MOST MEMORY CONSUMED/,$p' | grep -E '^[0-9.]+[KMG]?B? |consumed|^  [a-zA-Z_]' | head -40
fi
