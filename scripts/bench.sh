#!/usr/bin/env bash
# Builds Tavorine optimised (RelWithDebInfo) and measures a full book of 32,767 entries
# against the natural limit of each operation. Exits non-zero when any ratio is over its
# limit. Figures on a machine busy with other work are not worth keeping.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE=RelWithDebInfo bash scripts/build.sh
exec ./build/tavorine_bench
