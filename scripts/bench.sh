#!/usr/bin/env bash
# Runs every benchmark suite of the project (each bench/*.cpp), side by side in
# one build, and prints one table of the ratios they measure with their goals,
# collected from the ratio lines each suite prints (scripts/bench_table.py),
# then the machine it ran on. docs/PERFORMANCE.md holds the last run's table.
#   scripts/bench.sh                  all suites, 3 repetitions each (medians compared)
#   scripts/bench.sh render_bench     some suites only
# Environment: TAVO_BENCH_BUILD (default build-bench), TAVO_BENCH_REPETITIONS (default 3).
# Results: <build>/bench-results/<suite>.json and .txt, table.md, machine.txt,
# docs/images/chatroom-seated-frame.png when the chat room suite ran, and
# docs/images/face-smoothing.png when the smoothing suite ran.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TAVO_BENCH_BUILD:-build-bench}
repetitions=${TAVO_BENCH_REPETITIONS:-3}
results="$build/bench-results"

suites=("$@")
if [ ${#suites[@]} -eq 0 ]; then
  for src in bench/*.cpp; do suites+=("$(basename "$src" .cpp)"); done
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_TESTS=OFF -DTAVO_BENCH=ON \
    > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
fi
ninja -C "$build" "${suites[@]}" tavo_content tavo-host

mkdir -p "$results"
for suite in "${suites[@]}"; do
  echo "== $suite" >&2
  TAVO_FACE_CURVES="$results" "$build/bench/$suite" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_color=false \
    --benchmark_out="$results/$suite.json" --benchmark_out_format=json > "$results/$suite.txt"
done

{
  echo "CPU:      $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//') ($(nproc) threads)"
  echo "Memory:   $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
  echo "System:   $(uname -sr), $( (. /etc/os-release && echo "$PRETTY_NAME") 2>/dev/null || echo unknown)"
  echo "Compiler: $(c++ --version | head -1), $(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2)"
  echo "GL:       $("$build/apps/tavo-host/tavo-host" --frames 1 2>&1 >/dev/null | grep -m1 -o 'OpenGL ES.*' || echo none)"
  echo "Date:     $(date -u +%Y-%m-%dT%H:%MZ), $repetitions repetitions, medians"
} > "$results/machine.txt"

python3 scripts/bench_table.py "$results" --markdown > "$results/table.md"
python3 scripts/bench_table.py "$results"
echo
cat "$results/machine.txt"
if [ -f "$results/chatroom_bench.json" ]; then
  python3 scripts/plot_seated.py "$results/chatroom_bench.json" docs/images/chatroom-seated-frame.png ||
    echo "no plot: the chat room suite has no seated-count runs" >&2
fi
if [ -f "$results/s88-jawopen-15hz.csv" ]; then
  python3 scripts/plot_face_smoothing.py "$results" docs/images/face-smoothing.png
fi
