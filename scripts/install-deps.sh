#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tavorine need,
# and only those that are missing, so a machine that has them is left alone. Packages named
# as arguments are installed too (scripts/fuzz.sh asks for clang's).
set -euo pipefail

# desktop-file-utils and appstream validate the installed desktop entry and AppStream
# data in the tests; dpkg-dev and file let cpack work out the Debian package's dependencies;
# python3-vobject and python3's csv module read the vCard and CSV exports in the tests, apart
# from Tavorine's own readers; python3-gi with gir1.2-ebookcontacts-1.2 (Evolution's
# contacts library) and khard edit exported cards as users do in those programs; dosfstools
# and fusefat put a FAT file system, as on a USB stick, under the book's tests; poppler-utils'
# pdftotext, pdfinfo and pdffonts read the printed phone list back; radicale and xandikos are
# the CardDAV servers that the sync's tests start, vdirsyncer syncs a phone's side of them,
# and curl makes their address books. libsecret-1-dev (with pkg-config) builds the client of
# the desktop's keyring, which keeps the sync's passwords; gnome-keyring in a D-Bus session
# of its own (dbus) is the Secret Service that its tests keep a password in.
packages=(cmake g++ make qt6-base-dev qt6-svg-dev fonts-liberation fontconfig
          desktop-file-utils appstream dpkg-dev file python3 python3-vobject
          python3-gi gir1.2-ebookcontacts-1.2 khard dosfstools fusefat
          poppler-utils radicale xandikos vdirsyncer curl pkg-config libsecret-1-dev
          dbus gnome-keyring "$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi
