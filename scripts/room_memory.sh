#!/usr/bin/env bash
# Resident memory of the six-player chat room (examples/chatroom.jsonl) with
# the null renderer and with OpenGL ES, and the heap's largest allocation
# sites (heaptrack). docs/PERFORMANCE.md holds the last run's figures.
#   scripts/room_memory.sh [TAVO_HOST] [CONTENT]
# Defaults: build/apps/tavo-host/tavo-host and its build/content.
set -euo pipefail
cd "$(dirname "$0")/.."

host=$(realpath "${1:-build/apps/tavo-host/tavo-host}")
content=$(realpath "${2:-build/content}")
script=$(realpath examples/chatroom.jsonl)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The room's screenshot goes to the working folder: the temporary one.
cd "$out"

for render in none gl; do
  /usr/bin/time -f "%M" -o "$out/rss-$render" "$host" --content "$content" --script "$script" \
    --out "$out" --render "$render" > /dev/null 2> "$out/stderr-$render"
  echo "resident peak, --render $render: $(( $(cat "$out/rss-$render") / 1024 )) MB"
done

# The heap's largest allocation sites at its peak: each group's total, then
# its largest callers (the first frame outside the allocator). Addresses
# without a name are inside the GL driver.
if command -v heaptrack > /dev/null; then
  for render in none gl; do
    heaptrack -o "$out/heap-$render" "$host" --content "$content" --script "$script" \
      --out "$out" --render "$render" > /dev/null 2>&1
    echo "heap, --render $render:"
    heaptrack_print -f "$out/heap-$render".zst --print-peaks 1 --peak-limit 6 --print-allocators 0 \
      --print-temporary 0 --print-leaks 0 --print-histogram /dev/null --print-flamegraph /dev/null 2> /dev/null |
      awk '/^PEAK MEMORY/ { on = 1; next }
           /^[A-Z ]+$/ { on = 0 }
           on && /peak memory consumed over/ { print "  " $1 " in one group"; next }
           on && /consumed over .* calls from:/ { amount = $1; getline; sub(/^ +/, ""); sub(/\(.*/, "");
                                                   printf "    %8s  %s\n", amount, $0 }'
    heaptrack_print -f "$out/heap-$render".zst --print-peaks 0 --print-allocators 0 --print-temporary 0 \
      --print-leaks 0 --print-histogram /dev/null --print-flamegraph /dev/null 2> /dev/null |
      grep '^peak heap' | sed 's/^/  /'
  done
fi
