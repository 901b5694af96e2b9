# A cross build's tests run under Wine: tests/windows/run-under-wine.sh, configured into
# the build tree, is CTest's emulator. Its Wine prefix is the build tree's own, never the
# user's, and Qt's DLLs and the compiler's runtime are found in place through WINEPATH.
find_program(TAVORINE_WINE wine)
if(NOT TAVORINE_WINE)
    message(WARNING "Wine is not installed: the tests of this Windows build cannot run here (apt-get install wine64).")
endif()

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_dll_folder "${qt_core_dll}" DIRECTORY)
set(wine_path_folders "${qt_dll_folder}")
foreach(dll ${TAVORINE_COMPILER_RUNTIME})
    get_filename_component(folder "${dll}" DIRECTORY)
    list(APPEND wine_path_folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES wine_path_folders)
# Wine sees the Linux file system as drive Z:.
set(TAVORINE_WINEPATH)
foreach(folder ${wine_path_folders})
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND TAVORINE_WINEPATH "${folder}")
endforeach()
# Qt's offscreen platform on Windows takes its fonts from a folder, and ships none: the tests
# get the fonts that the Linux build's tests use (Debian's fonts-liberation), so that text
# measures the same.
find_path(TAVORINE_TEST_FONTS LiberationSans-Regular.ttf
          PATHS /usr/share/fonts/truetype/liberation /usr/share/fonts/liberation NO_CMAKE_FIND_ROOT_PATH)
if(NOT TAVORINE_TEST_FONTS)
    message(WARNING "Liberation Sans (fonts-liberation) is not installed: tests under Wine measure text without fonts.")
endif()
string(REPLACE "/" "\\" TAVORINE_TEST_FONTS_UNDER_WINE "Z:${TAVORINE_TEST_FONTS}")
set(TAVORINE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh.in ${CMAKE_BINARY_DIR}/run-under-wine.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine.sh)
