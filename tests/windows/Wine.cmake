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
set(TAVORINE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh.in ${CMAKE_BINARY_DIR}/run-under-wine.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine.sh)
