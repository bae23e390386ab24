#!/usr/bin/env bash
# The full soak run: 100,000 frames of random valid host messages in tavo-host
# (scripts/soak.py), resident memory held within 5% of its level after 10,000
# frames, every bundle and resource released after each 1007. Writes the
# memory curve to docs/images/soak_memory.png and the run's files (script,
# samples, log, summary.json) to build/soak.
#   scripts/soak.sh [FRAMES] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
seed=${2:-12}
dir=build
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$dir" -G Ninja -DTAVO_WERROR=ON > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
ninja -C "$dir" tavo-host
python3 scripts/soak.py --host "$dir/apps/tavo-host/tavo-host" --content "$dir/content" --out "$dir/soak" \
  --frames "$frames" --seed "$seed" --plot docs/images/soak_memory.png
