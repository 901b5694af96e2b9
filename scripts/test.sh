#!/usr/bin/env bash
# Builds Tavorine and runs the whole test suite. Window tests use Qt's offscreen
# platform, so no display is needed. Run as root, it runs the suite a second time as the
# ordinary user "nobody", since root writes through permissions that stop everyone else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 300
[[ $(id -u) == 0 ]] || exit 0

user=nobody
echo "The test suite again, as the ordinary user '$user':"
logs=$(mktemp -d)
trap 'rm -rf "$logs"; chown root: build/install_manifest.txt 2>/dev/null || true' EXIT
if runuser -u "$user" -- test -r "$PWD/build/CTestTestfile.cmake" -a -r "$PWD/CMakeLists.txt"; then
    # The user runs the tests of this build where they are. CTest writes its logs beside the
    # test lists, so it reads copies of those in a folder of the user's own; the install test
    # writes the install manifest in the build tree.
    (cd build && find . -name CTestTestfile.cmake -exec cp --parents {} "$logs" \;)
    touch build/install_manifest.txt
    chown "$user" build/install_manifest.txt
    chown -R "$user" "$logs"
    runuser -u "$user" -- env HOME="$logs" ctest --test-dir "$logs" --output-on-failure --timeout 300
else
    # The user cannot reach this tree (a home folder closed to others): a copy of the
    # sources, built and tested in a folder of the user's own.
    tar --exclude=./build --exclude=./.git -cf - . | (mkdir "$logs/source" && cd "$logs/source" && tar -xf -)
    chown -R "$user" "$logs"
    runuser -u "$user" -- env HOME="$logs" bash -c '
        cd "$HOME/source"
        cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
        cmake --build build --parallel "$(nproc)"
        ctest --test-dir build --output-on-failure --timeout 300'
fi
