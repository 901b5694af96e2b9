#!/usr/bin/env bash
# Makes Tavorine's Windows setup program from a portable folder, with NSIS:
#   build-installer.sh PORTABLE_FOLDER OUTPUT.exe
# The setup program installs exactly the folder's files; its uninstaller removes exactly
# those, each by name. A PhoneBook.dat (or a save's leftover) in the folder is a user's
# book, never part of the program: it is left out, with a warning.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PORTABLE_FOLDER OUTPUT.exe" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
portable=$(cd "$1" && pwd)
output=$(realpath -m "$2")

bash "$root/scripts/install-deps.sh" nsis
[[ -f "$portable/Tavorine.exe" ]] || { echo "$portable holds no Tavorine.exe" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A relative path as it appears inside an NSIS string: Windows separators, $ doubled.
nsis_path() {
    local path=${1//\$/\$\$}
    printf '%s' "${path//\//\\}"
}

mapfile -t files < <(cd "$portable" && find . -type f -printf '%P\n' | LC_ALL=C sort)
listed=()
for file in "${files[@]}"; do
    name=${file##*/}
    if [[ "${name,,}" == phonebook.dat || "${name,,}" == .phonebook.dat.* ]]; then
        echo "warning: $portable/$file belongs to a book, not to the program; it is left out" >&2
        continue
    fi
    if [[ "$file" == *'"'* || "$file" == *\\* ]]; then
        echo "$portable/$file: a name with a double quote or a backslash cannot be installed" >&2
        exit 1
    fi
    listed+=("$file")
done

# Files go in folder by folder; on removal the folders go deepest first, each only when empty.
{
    echo '!macro InstallProgramFiles'
    folder=
    for file in "${listed[@]}"; do
        dir=$(dirname "$file")
        if [[ "$dir" != "$folder" ]]; then
            folder=$dir
            if [[ "$dir" == . ]]; then
                echo '    SetOutPath "$INSTDIR"'
            else
                echo "    SetOutPath \"\$INSTDIR\\$(nsis_path "$dir")\""
            fi
        fi
        echo "    File \"${portable//\$/\$\$}/${file//\$/\$\$}\""
    done
    echo '!macroend'
    echo '!macro RemoveProgramFiles'
    for file in "${listed[@]}"; do
        echo "    Delete \"\$INSTDIR\\$(nsis_path "$file")\""
    done
    for file in "${listed[@]}"; do
        dir=$(dirname "$file")
        while [[ "$dir" != . ]]; do
            echo "$dir"
            dir=$(dirname "$dir")
        done
    done | LC_ALL=C sort -ru | while read -r dir; do
        echo "    RMDir \"\$INSTDIR\\$(nsis_path "$dir")\""
    done
    echo '!macroend'
} >"$work/files.nsh"

bytes=0
for file in "${listed[@]}"; do
    bytes=$((bytes + $(stat -c %s "$portable/$file")))
done

# The setup program and its uninstaller bear the program's icon.
icon=()
if [[ -f "$root/desktop/windows/Tavorine.ico" ]]; then
    icon=(-DICON="$root/desktop/windows/Tavorine.ico")
else
    echo "warning: desktop/windows/Tavorine.ico is missing; the setup program gets NSIS's own icon" >&2
fi

mkdir -p "$(dirname "$output")"
makensis -V2 -WX -NOCD \
    -DOUTFILE="$output" -DFILES_NSH="$work/files.nsh" -DESTIMATED_SIZE_KB=$(((bytes + 1023) / 1024)) "${icon[@]}" \
    "$root/desktop/nsis/Tavorine.nsi"
echo "Setup program:   $output"
