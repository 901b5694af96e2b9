#!/usr/bin/env bash
# Tries the Windows setup program under Wine, on a fresh Wine prefix of its own:
#   test_installer.sh SETUP.exe PORTABLE_FOLDER WORK_FOLDER
# 0. its version record, and the program's icon on it and on its uninstaller;
# 1. a silent install for all users (an administrator's, the default under Wine) into
#    Program Files: its files, Start menu shortcut and HKLM key; the installed program run
#    once saves its book into %APPDATA%\Tavorine; a setup while it runs stops; an upgrade
#    keeps every book;
# 2. beside it a silent install for the current user into %LOCALAPPDATA%\Programs with a
#    desktop shortcut: the same checks against HKCU, its program saving into
#    %APPDATA%\Tavorine too; its silent uninstall removes all of it and leaves the other
#    installation alone; then the silent uninstall for all users removes all of that but
#    the books, one of them left in the program's folder, which therefore stays;
# 3. a silent install into a folder chosen with /D=, and an upgrade of it without switches;
# 4. an install by hand, page by page: the welcome page, every footer naming Tavorine 2.00
#    and not the NSIS build, the finish page's "Run Tavorine" ticked, which starts the program.
# No silent install starts the program.
# The work folder is emptied first; it is removed again when every check passed.
set -euo pipefail
setup=$(realpath "$1") portable=$(realpath "$2") work=$(realpath -m "$3")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "-- $*"; }

bash "$(dirname "$0")/../../scripts/install-deps.sh" wine wine64 xvfb xdotool binutils icoutils
rm -rf "$work"
mkdir -p "$work/home"

# The setup program's own version record: its strings follow VS_VERSION_INFO as UTF-16 pairs of name and value.
record=$(strings -el "$setup" | sed -n '/^VS_VERSION_INFO$/,/^VarFileInfo$/p' | paste -sd'|')
for pair in 'ProductName|Tavorine' 'ProductVersion|2.00' 'FileVersion|2.00' 'CompanyName|none'; do
    [[ "|$record|" == *"|$pair|"* ]] || fail "the setup program's version record lacks $pair: $record"
done
# It bears the program's icon, and so does the uninstaller it writes. An icon read out of a
# program may trail bytes that belong to none of its images: only the images count.
wrestool -x -t 14 "$portable/Tavorine.exe" >"$work/program.ico" 2>/dev/null || true
[[ -s "$work/program.ico" ]] || fail "Tavorine.exe has no icon"
icon_length=0
for ((image = 0; image < $(od -An -tu2 -j4 -N2 "$work/program.ico"); image++)); do
    read -r size offset < <(od -An -tu4 -j$((6 + 16 * image + 8)) -N8 "$work/program.ico")
    if ((offset + size > icon_length)); then
        icon_length=$((offset + size))
    fi
done
same_icon() { cmp -s -n "$icon_length" "$work/program.ico" <(wrestool -x -t 14 "$1" 2>/dev/null); }
same_icon "$setup" || fail "the setup program does not bear Tavorine.exe's icon"

# Wine links the user's Desktop and Documents to the home folder: a home of the test's own
# keeps the shortcuts inside the work folder, and other Wine users on this machine apart.
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
unset XDG_CONFIG_HOME XDG_DATA_HOME WAYLAND_DISPLAY
# No menu entries on the Linux side for the shortcuts; no Mono or Gecko to install.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

# The installed program is started as a user starts it, on Qt's windows platform, which
# draws on an X display of the test's own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
waited=0
while [[ ! -s "$work/display" ]] && ((waited++ < 100)); do
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

step "setting up a fresh Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
drive_c="$WINEPREFIX/drive_c"

# The prefix's folders, as Windows names them and as they are found from here.
IFS='|' read -r appdata localappdata userprofile public < <(wine cmd /c 'echo %APPDATA%^|%LOCALAPPDATA%^|%USERPROFILE%^|%PUBLIC%' | tr -d '\r')
unix_path() {
    local path=${1#[Cc]:\\}
    echo "$drive_c/${path//\\//}"
}
for link in "$(unix_path "$userprofile")"/*; do
    if [[ -L "$link" ]]; then
        rm "$link"
        mkdir "$link"
    fi
done

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavorine'
book_folder="$appdata\\Tavorine"
all_start_menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
user_start_menu="$appdata\\Microsoft\\Windows\\Start Menu\\Programs"
user_desktop="$userprofile\\Desktop"
desktops=("$user_desktop" "$public\\Desktop")

# The portable folder's files, which an installation holds with its uninstaller and nothing else.
program_files=$(cd "$portable" && find . -type f -printf '%P\n' | LC_ALL=C sort)
installed_files=$(printf '%s\nuninstall.exe\n' "$program_files" | LC_ALL=C sort)
program_kb=$(cd "$portable" && find . -type f -printf '%s\n' | awk '{ bytes += $1 } END { print int(bytes / 1024) }')

run_setup() {
    step "Tavorine-2.00-setup.exe $*"
    wine "$setup" "$@" || fail "setup $* exits with $?"
    # Wine ends when its last program has: a program the setup program started does not.
    if ! timeout 120 wineserver -w; then
        fail "setup $* left a program running: $(xdotool search --name . getwindowname %@ 2>/dev/null | paste -sd,)"
        wineserver -k 2>/dev/null || true
    fi
}

# The uninstall command registered for Apps and Features, run as Windows runs it: the
# uninstaller copies itself elsewhere and returns at once, so the test waits for Wine.
run_quiet_uninstall() {
    local command=$1
    step "uninstalling: $command"
    [[ "$command" =~ ^\"([^\"]+)\"\ /S$ ]] || { fail "QuietUninstallString is $command"; return; }
    wine "$(unix_path "${BASH_REMATCH[1]}")" /S || fail "$command exits with $?"
    wineserver -w
}

# The values of a registry key as NAME=VALUE lines; nothing when the key is missing.
registry_values() {
    { wine reg query "$1" 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^    \([^ ].*\)    REG_[A-Z_]*    \(.*\)$/\1=\2/p; s/^    \([^ ].*\)    REG_[A-Z_]*$/\1=/p'
}
value_of() { sed -n "s/^$2=//p" <<<"$1"; }

# A .lnk names its target as an ANSI string.
check_shortcut() {
    local shortcut=$1 target=$2
    [[ -f "$(unix_path "$shortcut")" ]] || { fail "no shortcut $shortcut"; return; }
    strings -a "$(unix_path "$shortcut")" | grep -qxF "$target" || fail "$shortcut does not start $target"
}

check_installation() {
    local folder=$1 root=$2 start_menu=$3
    local dir
    dir=$(unix_path "$folder")
    local found
    found=$(find "$dir" -type f -not -iname PhoneBook.dat -printf '%P\n' 2>/dev/null | LC_ALL=C sort || true)
    [[ "$found" == "$installed_files" ]] || fail "$folder holds other files:$(diff <(echo "$installed_files") <(echo "$found") || true)"
    while read -r file; do
        cmp -s "$portable/$file" "$dir/$file" || fail "$folder\\$file differs from the portable folder's"
    done <<<"$program_files"

    check_shortcut "$start_menu\\Tavorine.lnk" "$folder\\Tavorine.exe"

    local values
    values=$(registry_values "$root\\$uninstall_key")
    [[ -n "$values" ]] || { fail "no uninstall key under $root"; return; }
    local -A expected=(
        [DisplayName]=Tavorine [DisplayVersion]=2.00 [Publisher]=none
        [DisplayIcon]="$folder\\Tavorine.exe,0" [InstallLocation]=$folder
        [UninstallString]="\"$folder\\uninstall.exe\"" [QuietUninstallString]="\"$folder\\uninstall.exe\" /S")
    local name
    for name in "${!expected[@]}"; do
        [[ "$(value_of "$values" "$name")" == "${expected[$name]}" ]] ||
            fail "$root $name is '$(value_of "$values" "$name")', not '${expected[$name]}'"
    done
    local size
    size=$(value_of "$values" EstimatedSize)
    [[ "$size" =~ ^0x[0-9a-f]+$ ]] && ((size >= program_kb && size <= 2 * program_kb + 1024)) ||
        fail "$root EstimatedSize is '$size' for $program_kb KB of files"
}

no_desktop_shortcut() {
    local desktop
    for desktop in "${desktops[@]}"; do
        [[ ! -e "$(unix_path "$desktop\\Tavorine.lnk")" ]] || fail "a desktop shortcut $desktop\\Tavorine.lnk $1"
    done
}

check_removed() {
    local folder=$1 root=$2 start_menu=$3
    local dir file
    dir=$(unix_path "$folder")
    while read -r file; do
        [[ ! -e "$dir/$file" ]] || fail "$folder\\$file is left after the uninstall"
    done <<<"$installed_files"
    [[ ! -e "$(unix_path "$start_menu\\Tavorine.lnk")" ]] || fail "the Start menu shortcut is left after the uninstall"
    no_desktop_shortcut "after the uninstall"
    [[ -z "$(registry_values "$root\\$uninstall_key")" ]] || fail "the uninstall key under $root is left"
}

books() { find "$drive_c" -iname PhoneBook.dat -printf '%P\n' | LC_ALL=C sort; }

# The installed program, started as a user starts it, saves its book with File > Save (the
# keys Alt+F, S); a fresh book saved is these 20 bytes: the stamp, the tag 0 and four empty
# texts. It runs until stop_program.
printf -- '-09/22/00-\0\0\0\0\0\0\0\0\0\0' >"$work/fresh-book"
start_program_and_save() {
    local folder=$1
    step "starting $folder\\Tavorine.exe and saving with File > Save"
    local book
    book=$(unix_path "$book_folder\\PhoneBook.dat")
    # In a subshell of its own, which outlives the program's end by wineserver -k quietly.
    (wine "$(unix_path "$folder\\Tavorine.exe")" >"$work/program.log" 2>&1 || true) 2>/dev/null &
    program=$!
    local window
    # xdotool ends at an X error where a window it lists goes before it reads its name (Wine
    # makes and drops short-lived windows as a program starts): the search is asked again.
    local deadline=$((SECONDS + 120))
    window=
    while [[ -z "$window" && $SECONDS -lt $deadline ]]; do
        window=$(xdotool search --name '^Tavorine v2\.0$' 2>/dev/null | head -n 1) || true
        [[ -n "$window" ]] || sleep 1
    done
    if [[ -z "$window" ]]; then
        fail "$folder\\Tavorine.exe shows no main window: $(cat "$work/program.log")"
        return
    fi
    local attempt waited
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key Escape key alt+f
        sleep 0.5
        xdotool key s
        waited=0
        while ! cmp -s "$book" "$work/fresh-book" && ((waited++ < 20)); do
            sleep 0.5
        done
        cmp -s "$book" "$work/fresh-book" && break
    done
    cmp -s "$book" "$work/fresh-book" || fail "$folder\\Tavorine.exe saved no book into $book_folder"
    [[ ! -e "$(unix_path "$folder\\PhoneBook.dat")" ]] || fail "$folder\\Tavorine.exe made its book beside itself"
}
stop_program() {
    wineserver -k 2>/dev/null || true
    wait $program 2>/dev/null || true
}

# A book that an older copy of the program kept beside itself: 35 bytes, two entries, the
# second named AB with the phone number 123.
write_book() {
    printf -- '-09/22/00-\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00AB\x00\x00\x00\x00\x03\x00123' >"$1"
}

# 1. For all users, then an upgrade over it.
all_users_folder='C:\Program Files\Tavorine'
run_setup /S
[[ -z "$(books)" ]] || fail "the setup program wrote a book: $(books)"
check_installation "$all_users_folder" HKLM "$all_start_menu"
[[ -z "$(registry_values "HKCU\\$uninstall_key")" ]] || fail "an install for all users registered under HKCU too"
no_desktop_shortcut "that nobody asked for"
same_icon "$(unix_path "$all_users_folder\\uninstall.exe")" || fail "the uninstaller does not bear Tavorine.exe's icon"

start_program_and_save "$all_users_folder"
step "Tavorine-2.00-setup.exe /S while the program runs"
if wine "$setup" /S; then
    fail "setup /S succeeds while the program runs"
fi
check_installation "$all_users_folder" HKLM "$all_start_menu"
stop_program
user_book=$(unix_path "$book_folder\\PhoneBook.dat")
left_book=$(unix_path "$all_users_folder\\PhoneBook.dat")
write_book "$left_book"
[[ -f "$user_book" ]] || { echo "FAIL: without the program's book there is nothing more to try" >&2; exit 1; }
cp "$user_book" "$work/user-book"
cp "$left_book" "$work/left-book"
books_unchanged() {
    cmp -s "$work/user-book" "$user_book" || fail "$1 changed or removed $book_folder\\PhoneBook.dat"
    cmp -s "$work/left-book" "$left_book" || fail "$1 changed or removed $all_users_folder\\PhoneBook.dat"
}

run_setup /S
check_installation "$all_users_folder" HKLM "$all_start_menu"
books_unchanged "the upgrade"

# 2. For the current user as well, with a desktop shortcut; its uninstall leaves the
#    installation for all users alone.
machine_key=$(registry_values "HKLM\\$uninstall_key")
user_folder="$localappdata\\Programs\\Tavorine"
run_setup /S /CurrentUser /Desktop
check_installation "$user_folder" HKCU "$user_start_menu"
check_shortcut "$user_desktop\\Tavorine.lnk" "$user_folder\\Tavorine.exe"
[[ "$(registry_values "HKLM\\$uninstall_key")" == "$machine_key" ]] || fail "an install for the user changed the HKLM key"
books_unchanged "the install for the user"

mv "$user_book" "$work/user-book-aside"
start_program_and_save "$user_folder"
stop_program
mv "$work/user-book-aside" "$user_book"

run_quiet_uninstall "$(value_of "$(registry_values "HKCU\\$uninstall_key")" QuietUninstallString)"
check_removed "$user_folder" HKCU "$user_start_menu"
[[ ! -e "$(unix_path "$user_folder")" ]] || fail "$user_folder is left after the uninstall"
check_installation "$all_users_folder" HKLM "$all_start_menu"
books_unchanged "the uninstall for the user"

# The uninstall for all users leaves the books, and the program's folder for the one in it.
run_quiet_uninstall "$(value_of "$machine_key" QuietUninstallString)"
check_removed "$all_users_folder" HKLM "$all_start_menu"
books_unchanged "the uninstall"
left=$(find "$(unix_path "$all_users_folder")" -mindepth 1 -printf '%P\n' 2>/dev/null || true)
[[ "$left" == PhoneBook.dat ]] || fail "$all_users_folder holds more than the book after the uninstall: $left"

# 3. Into a folder of the user's choice.
chosen_folder='C:\Tools\Phone book'
# Wine quotes an argument with a blank, and NSIS takes /D= only unquoted: Wine joins
# arguments with blanks, so the folder goes in as two.
run_setup /S /CurrentUser '/D=C:\Tools\Phone' book
check_installation "$chosen_folder" HKCU "$user_start_menu"
# An administrator's upgrade without switches goes to the installation that is there.
run_setup /S
check_installation "$chosen_folder" HKCU "$user_start_menu"
[[ -z "$(registry_values "HKLM\\$uninstall_key")" ]] || fail "the upgrade of an install for the user registered under HKLM"
run_quiet_uninstall "$(value_of "$(registry_values "HKCU\\$uninstall_key")" QuietUninstallString)"
check_removed "$chosen_folder" HKCU "$user_start_menu"
[[ ! -e "$(unix_path "$chosen_folder")" ]] || fail "$chosen_folder is left after the uninstall"

# 4. By hand, page by page, as a user installs it: Enter presses each page's default button.
window_texts=$(dirname "$setup")/window_texts.exe
[[ -f "$window_texts" ]] || fail "no $window_texts to read the pages with"
setup_title='Tavorine Setup'
page=""
# Waits for the setup program to show a page with the given line; page holds its lines.
wait_for_page() {
    local line=$1 waited=0
    while ((waited++ < 120)); do
        page=$(wine "$window_texts" "$setup_title" 2>/dev/null | tr -d '\r' || true)
        grep -qF -- "$line" <<<"$page" && return 0
        sleep 0.5
    done
    fail "the setup program shows no page with '$line'; last seen: $page"
    return 1
}
# The welcome and finish pages have no footer; every other page's names Tavorine 2.00.
check_footer() {
    ! grep -qi 'nullsoft' <<<"$page" || fail "the $1 page names Nullsoft: $page"
    [[ $1 == welcome || $1 == finish ]] || grep -qx 'Static|Tavorine 2.00 Setup *' <<<"$page" ||
        fail "the $1 page's footer is not 'Tavorine 2.00 Setup': $page"
}
next_page() {
    local window
    window=$(xdotool search --name "^$setup_title *\$" | head -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Return
}
step "Tavorine-2.00-setup.exe by hand"
manual_folder='C:\Program Files\Tavorine'
(wine "$setup" >"$work/setup.log" 2>&1 || true) 2>/dev/null &
if wait_for_page 'Welcome to Tavorine Setup'; then
    check_footer welcome
    for following in 'Choose Users' 'Choose Components' 'Choose Install Location' 'Completing Tavorine Setup'; do
        next_page
        wait_for_page "$following" || break
        if [[ $following == Completing* ]]; then check_footer finish; else check_footer "'$following'"; fi
    done
    grep -qx 'Button|&\?Run Tavorine|ticked' <<<"$page" || fail "the finish page has no ticked 'Run Tavorine': $page"
    next_page
    timeout 120 xdotool search --sync --name '^Tavorine v2\.0$' >/dev/null || fail "Finish with 'Run Tavorine' ticked started no Tavorine"
fi
wineserver -k 2>/dev/null || true
wineserver -w
check_installation "$manual_folder" HKLM "$all_start_menu"
run_quiet_uninstall "$(value_of "$(registry_values "HKLM\\$uninstall_key")" QuietUninstallString)"
check_removed "$manual_folder" HKLM "$all_start_menu"

# Of Tavorine only the books are left, with the folders that hold them (and whatever the
# program keeps beside its book).
user_book_folder=$(dirname "${user_book#$drive_c/}")
traces=$(find "$drive_c" -ipath '*tavorine*' -not -path "$drive_c/$user_book_folder/*" -printf '%P\n' | LC_ALL=C sort)
expected=$(printf '%s\n' "${left_book#$drive_c/}" "$(dirname "${left_book#$drive_c/}")" "$user_book_folder" | LC_ALL=C sort)
[[ "$traces" == "$expected" ]] || fail "left of Tavorine:$(diff <(echo "$expected") <(echo "$traces") || true)"

if ((failures == 0)); then
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
    echo "Windows setup program under Wine: all checks passed"
fi
exit $((failures > 0))
