#!/usr/bin/env bash
# Builds Tavorine and measures a full book of 32,767 entries against the natural limit of
# each operation. Exits non-zero when any ratio is over its limit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/tavorine_bench
