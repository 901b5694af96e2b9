#!/usr/bin/env bash
# Builds the Windows program and its portable zip (scripts/build-windows.sh), checks the
# zip, and runs the whole test suite under Wine: each test as a Windows program, on Qt's
# offscreen platform, in the build tree's own Wine prefix (build-windows/wineprefix), so
# no display is needed and the user's own ~/.wine stays untouched. Needs QT_MINGW_PREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh wine wine64 unzip
bash scripts/build-windows.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
bash tests/windows/check_portable_folder.sh build-windows/Tavorine "build-windows/Tavorine-$version-win64.zip"

# The build tree's own Wine prefix, set up on the first run.
export WINEPREFIX="$PWD/build-windows/wineprefix"
build-windows/run-under-wine.sh
# One Wine server for the whole run, rather than one started for each test. The set-up
# above may have left its own server running for a few seconds: wait for it to end first.
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir build-windows --output-on-failure --timeout 300
bash tests/windows/test_installer.sh "build-windows/Tavorine-$version-setup.exe" build-windows/Tavorine build-windows/installer-test
