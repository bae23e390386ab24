#!/usr/bin/env bash
# Renders the renderer's golden-image tests and writes their frames as the new
# goldens under tests/fixtures/render/. Look at every changed picture before
# committing it: a golden is approved by a person, not by this script.
#
#   scripts/approve_render_goldens.sh [BUILD_DIR] [GTEST_FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
filter="${2:-*}"
cmake -S . -B "$build" -G Ninja > /dev/null
ninja -C "$build" tavo_engine_tests
(cd "$build" && TAVO_APPROVE_GOLDENS=1 ./tests/tavo_engine_tests --gtest_filter="$filter" --gtest_brief=1)
echo "approve_render_goldens: goldens written; changed pictures:"
git status --short -- tests/fixtures/render/
