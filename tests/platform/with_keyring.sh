#!/usr/bin/env bash
# Runs a test beside a Secret Service of its own: a D-Bus session with GNOME Keyring in it,
# unlocked with a made-up password, its keyrings in a temporary folder, so that the user's
# own keyring is never touched. Both end with the test: the keyring leaves when its bus goes.
#   with_keyring.sh <test> [arguments...]
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "Skipped: $tool is missing (scripts/install-deps.sh installs dbus and gnome-keyring)"
        exit 0
    fi
done
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -m 700 "$folder/run"
export HOME="$folder" XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/run" TAVORINE_TEST_KEYRING=reachable
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c 'printf "made up" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' keyring "$@"
