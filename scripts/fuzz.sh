#!/usr/bin/env bash
# Runs every libFuzzer target longer than the ctest runs do and reports, per
# target, the executions, the coverage reached (libFuzzer's "cov" edges and
# "ft" features), the corpus size and any finding (crash, leak, timeout,
# out-of-memory: the reproducer is kept under the build folder).
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 300 s, all)
# Builds build-fuzz with clang-14 (ASan + UBSan), writes the seeds through the
# seed fixtures of ctest, then runs each target on its work corpus and seeds.
# The table goes to stdout and to build-fuzz/fuzz-report.md (TAVO_FUZZ_BUILD names
# another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(message_fuzz scene_json_fuzz avatar_parts_fuzz avatar_config_fuzz png_fuzz jpeg_fuzz bundle_fuzz gltf_fuzz)
fi

dir=${TAVO_FUZZ_BUILD:-build-fuzz}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DTAVO_WERROR=ON -DTAVO_FUZZ=ON -DTAVO_TESTS=OFF \
  -DTAVO_BENCH=OFF > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
ninja -C "$dir" -j "$(nproc)"
# The seed fixtures only (they write the seed folders).
ctest --test-dir "$dir" -R 'fuzz_seeds' --output-on-failure > /dev/null

# The arguments ctest gives a target (work corpus, seeds, dictionary), taken
# from ctest's own listing (which also lists the seed fixtures the test
# needs) so that the two never drift apart.
args_of() {
  ctest --test-dir "$dir" -R "^$1\$" --show-only=json-v1 |
    python3 -c 'import json,sys; n=sys.argv[1]; t=[t for t in json.load(sys.stdin)["tests"] if t["name"]==n][0]; print("\n".join(t["command"][1:]))' "$1" |
    grep -v -e '^-max_total_time=' -e '^-timeout='
}

report="$dir/fuzz-report.md"
{
  echo "| target | seconds | executions | exec/s | cov | ft | corpus | findings |"
  echo "|---|---|---|---|---|---|---|---|"
} > "$report"
status=0
for t in "${targets[@]}"; do
  mapfile -t args < <(args_of "$t")
  log="$dir/fuzz/$t.fuzz.log"
  mkdir -p "$dir/fuzz/$t.findings"
  set +e
  (cd "$dir/fuzz/$t.findings" && "../$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${args[@]}") \
    > "$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' <<< "$last" | grep -o '[0-9]*' || echo "?")
  ft=$(grep -o 'ft: [0-9]*' <<< "$last" | grep -o '[0-9]*' || echo "?")
  corp=$(grep -o 'corp: [0-9]*' <<< "$last" | grep -o '[0-9]*' || echo "?")
  findings=$(ls "$dir/fuzz/$t.findings" | grep -cE '^(crash|leak|timeout|oom|slow-unit)-' || true)
  what="none"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    what="$findings file(s) in $dir/fuzz/$t.findings (exit $rc)"
    status=1
  fi
  echo "| $t | $seconds | $runs | $rate | $cov | $ft | $corp | $what |" >> "$report"
done
cat "$report"
exit $status
