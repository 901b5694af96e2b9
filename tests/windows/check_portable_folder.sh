#!/usr/bin/env bash
# Checks a portable Windows folder, and the zip made of it when one is named: the files
# that must be there, GUI programs, and that every DLL that a program, a DLL or a plugin
# imports is in the folder or is one of Windows' own.
#   check_portable_folder.sh FOLDER [ZIP]
set -euo pipefail
folder=$1 zip=${2:-}
objdump=x86_64-w64-mingw32-objdump
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for file in Tavorine.exe winhelp.exe Tavorine.hlp LICENSE.txt Qt6PrintSupport.dll Qt6Network.dll \
            tls/qschannelbackend.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qsvg.dll iconengines/qsvgicon.dll \
            licences/README.txt licences/Qt/qtbase/LGPL-3.0-only.txt licences/Qt/qtsvg/LGPL-3.0-only.txt \
            licences/Qt/3rdparty/zlib/LICENSE licences/GCC/copyright.txt licences/GCC/GPL-3.txt \
            licences/MinGW-w64/copyright.txt; do
    [[ -f $folder/$file ]] || fail "$file is missing"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$folder/licences/GCC/copyright.txt" 2>/dev/null \
    || fail "the GCC runtime library exception is missing from licences/GCC/copyright.txt"
grep -q "winpthreads" "$folder/licences/MinGW-w64/copyright.txt" 2>/dev/null \
    || fail "winpthreads' licence is missing from licences/MinGW-w64/copyright.txt"

for program in Tavorine.exe winhelp.exe; do
    [[ $("$objdump" -p "$folder/$program" 2>/dev/null) =~ Subsystem[[:space:]]+[0-9]+[[:space:]]+\(Windows\ GUI\) ]] \
        || fail "$program is not a GUI program (it would open a console window)"
done

# Windows' own DLLs, which every Windows 10 and 11 has; and the API sets, which the
# system resolves itself.
system_dlls=(advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d3d9.dll d3d11.dll
              dnsapi.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll
              msvcrt.dll netapi32.dll ole32.dll oleaut32.dll secur32.dll shcore.dll shell32.dll shlwapi.dll
              user32.dll userenv.dll uxtheme.dll version.dll winhttp.dll winmm.dll winspool.drv ws2_32.dll
              wtsapi32.dll)
system_dlls=" ${system_dlls[*]} "
shipped=" $(find "$folder" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]' | tr '\n' ' ') "
while IFS= read -r -d '' binary; do
    imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
    [[ -n $imports ]] || fail "${binary#"$folder"/} imports nothing, or is no Windows program"
    for dll in $imports; do
        [[ $shipped == *" $dll "* || $system_dlls == *" $dll "* || $dll == api-ms-win-* ]] \
            || fail "${binary#"$folder"/} needs $dll, which is neither in the folder nor part of Windows"
    done
done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -print0)

if [[ -n $zip ]]; then
    listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
    expected=$(cd "$folder/.." && find "$(basename "$folder")" -type f | sort)
    [[ $listed == "$expected" ]] || fail "the zip does not hold exactly the folder Tavorine/: $(diff <(echo "$expected") <(echo "$listed") | head -5)"
fi

((failures == 0)) || exit 1
echo "$folder${zip:+ and $zip}: everything the program needs is there."
