#!/usr/bin/env bash
# Times Tavorine.exe's start under Wine against a bare Qt window (bench/windows/measure_start.cpp):
#   start-under-wine.sh [BUILD_FOLDER] [RUNS] [LOG]
# from a copy of the build's portable folder, in the build's Wine prefix, on an X display
# of its own (Xvfb). Prints the figures; it fails only when nothing could be measured, and
# then says which start showed no window, and how it ended. With LOG, Wine's trace of
# the starts goes there: each process and thread as it starts and ends, each window made
# and shown, and each X window mapped, stamped with the time and the process
# (docs/windows.md tells how to read it).
set -euo pipefail
build=$(realpath "${1:-build-windows}")
runs=${2:-7}
log=${3:-}
for file in Tavorine/Tavorine.exe bare_window.exe measure_start.exe run-under-wine.sh; do
    [[ -f "$build/$file" ]] || { echo "start-under-wine: no $build/$file; run scripts/build-windows.sh first" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all
"$build/run-under-wine.sh" # sets the prefix up where the tests have not
# Wine's own word on a window it could not make stays in the output.
trace=-all,err+winediag
[[ -n $log ]] && trace=+timestamp,+pid,+process,+win,+x11drv,err+all

work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$build/Tavorine" "$work/program"
cp "$build/bare_window.exe" "$build/measure_start.exe" "$work/program/"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for ((waited = 0; waited < 100; ++waited)); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "start-under-wine: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
# The folder as Wine names it: Z: is the root of the Linux side.
status=0
WINEDEBUG=$trace wine "$work/program/measure_start.exe" "Z:${work//\//\\}\\program" "$runs" </dev/null \
    2>"${log:-/dev/stdout}" | tr -d '\r' || status=$?
if [[ -n $log ]]; then grep -a 'measure_start:' "$log" | tr -d '\r' >&2 || true; fi
exit $status
