#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 into build-windows/ (the program, the
# help viewer and the tests), lays out the portable folder build-windows/Tavorine/ and
# zips it as build-windows/Tavorine-<version>-win64.zip. Needs QT_MINGW_PREFIX: the
# folder of a Qt 6 built for MinGW-w64.
set -euo pipefail

if [[ -z ${QT_MINGW_PREFIX:-} ]]; then
    echo "build-windows.sh: set QT_MINGW_PREFIX to the folder of a Qt 6 built for MinGW-w64" \
         "(the folder that holds bin/Qt6Core.dll and lib/cmake/Qt6)." >&2
    exit 2
fi
if ! QT_MINGW_PREFIX=$(cd "$QT_MINGW_PREFIX" 2>/dev/null && pwd); then
    echo "build-windows.sh: QT_MINGW_PREFIX names no folder; set it to the folder of a Qt 6 built for MinGW-w64." >&2
    exit 2
fi
cd "$(dirname "$0")/.."
# Qt's tools (moc, rcc) come from the host's Qt 6.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
    qt6-base-dev-tools zip ccache

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD"
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQT_MINGW_PREFIX="$QT_MINGW_PREFIX" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build-windows --parallel "$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
folder=build-windows/Tavorine
zip=build-windows/Tavorine-$version-win64.zip
rm -rf "$folder" "$zip"
cmake --install build-windows --prefix "$folder" >/dev/null
# Debugging information is of no use to the user and triples the size.
find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-debug {} +
(cd build-windows && zip -qr -X "${zip##*/}" Tavorine)
echo "Portable folder: $folder"
echo "Zip:             $zip"
bash scripts/build-installer.sh "$folder" "build-windows/Tavorine-$version-setup.exe"
