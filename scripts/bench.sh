#!/usr/bin/env bash
# Builds Tavorine optimised (RelWithDebInfo) and measures a full book of 32,767 entries
# against the natural limit of each operation. Exits non-zero when any ratio is over its
# limit. Figures on a machine busy with other work are not worth keeping.
set -euo pipefail
cd "$(dirname "$0")/.."
# The contacts' rows compare the import with python3-vobject's and ez-vcard's (in Java).
bash scripts/install-deps.sh libez-vcard-java libvinnie-java openjdk-17-jdk-headless
BUILD_TYPE=RelWithDebInfo bash scripts/build.sh
exec ./build/tavorine_bench
