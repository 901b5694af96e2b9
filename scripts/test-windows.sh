#!/usr/bin/env bash
# Builds the Windows program and its portable zip (scripts/build-windows.sh), checks the
# zip, runs the whole test suite under Wine (each test as a Windows program, on Qt's
# offscreen platform, in the build tree's own Wine prefix build-windows/wineprefix, so no
# display is needed and the user's own ~/.wine stays untouched), prints the start-up
# benchmark's figures (on an X display of its own) and tries the setup program. Needs
# QT_MINGW_PREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh wine wine64 unzip xvfb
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
# Tavorine.exe's start against a bare Qt window, on the same Wine server: figures for the
# record, which a busy machine slows alike. A machine on which Wine shows no window in time
# gets a warning, and the run goes on to the setup program's test.
timeout 900 bash bench/windows/start-under-wine.sh build-windows 7 ||
    echo "warning: the start under Wine could not be measured on this machine" >&2
bash tests/windows/test_installer.sh "build-windows/Tavorine-$version-setup.exe" build-windows/Tavorine build-windows/installer-test
