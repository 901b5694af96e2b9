#!/usr/bin/env bash
# Installs the build tree as it stands (nothing is rebuilt) into a temporary prefix and
# checks what lands there: the layout, the desktop entry and AppStream data (through their
# validators, where they are installed) and the installed program's command line, which
# needs no display.
#   test_install.sh CMAKE BUILD_DIR APP_ID VERSION
set -euo pipefail
cmake=$1 build=$2 app_id=$3 version=$4

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# Exactly these files: no test, benchmark or library among them.
expected="bin/tavorine
libexec/tavorine/winhelp
share/applications/$app_id.desktop
share/doc/tavorine/copyright
share/icons/hicolor/256x256/apps/$app_id.png
share/icons/hicolor/48x48/apps/$app_id.png
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/tavorine.1
share/metainfo/$app_id.metainfo.xml
share/tavorine/Tavorine.hlp"
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$installed") || true)"
for program in bin/tavorine libexec/tavorine/winhelp; do
    [[ -x "$prefix/$program" ]] || fail "$program is not executable"
done

# A PNG's width and height are the two big-endian 32-bit numbers at offset 16.
for size in 48 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    header=($(od -An -tu1 -N24 "$png"))
    [[ "${header[*]:1:3}" == "80 78 71" ]] || fail "$png is not a PNG"
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    [[ "$width x $height" == "$size x $size" ]] || fail "$png is $width x $height, not $size x $size"
done

if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $report"
    [[ -z "$report" ]] || fail "desktop-file-validate: $report"
else
    echo "desktop-file-validate is not installed; the desktop entry is not validated"
fi
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --no-net --no-color "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $report"
else
    echo "appstreamcli is not installed; the AppStream data is not validated"
fi

# The installed program answers its command line without a display.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tavorine" "$@"; }
output=$(run --version 2>&1) || fail "tavorine --version exits with $?"
[[ "$output" == "Tavorine $version" ]] || fail "tavorine --version prints: $output"
output=$(run --help 2>&1) || fail "tavorine --help exits with $?"
[[ "$output" == *--version* ]] || fail "tavorine --help prints: $output"
if output=$(run --no-such-option 2>&1); then
    fail "tavorine --no-such-option exits with 0"
fi
[[ "$output" == *no-such-option* ]] || fail "tavorine --no-such-option prints: $output"

grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" ||
    fail "the AppStream release does not carry the version $version"
grep -q "\"Tavorine $version\"" "$prefix/share/man/man1/tavorine.1" || fail "the manual page does not carry the version $version"

# "Usage:" names the program, not its path; every error line is "tavorine: " and a sentence.
[[ "$(run --help | head -1)" == "Usage: tavorine [options] [URL]" ]] || fail "tavorine --help's usage line: $(run --help | head -1)"
[[ "$output" == "tavorine: Unknown option 'no-such-option'." ]] || fail "tavorine --no-such-option prints: $output"
if output=$(run surplus 2>&1); then
    fail "tavorine surplus exits with 0"
fi
[[ "$output" == "tavorine: Unexpected argument 'surplus'; the program takes none." ]] || fail "tavorine surplus prints: $output"

# Without a display the program says so in one line and exits with 1, instead of aborting.
for display in "" "-platform xcb" "DISPLAY=:987"; do
    case $display in
    DISPLAY=*) status=0; output=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=/nonexistent "$display" "$prefix/bin/tavorine" 2>&1) || status=$? ;;
    *) status=0; output=$(XDG_RUNTIME_DIR=/nonexistent run $display 2>&1) || status=$? ;;
    esac
    [[ $status == 1 ]] || fail "tavorine $display without a display exits with $status"
    [[ "$output" == "tavorine: "* && "$output" != *$'\n'* ]] || fail "tavorine $display without a display prints: $output"
done

((failures == 0)) && echo "installed tree at a temporary prefix: all checks passed"
exit $((failures > 0))
