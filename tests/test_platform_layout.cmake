# Each system's code lives in a folder of its own: platform/posix/ and platform/windows/
# beside the system-neutral headers and shared code in platform/, and tests/posix/ and
# tests/windows/ beside the shared fixtures in tests/. So no file directly in platform/ or
# tests/ may include a header that only one system has.
#   cmake -DSOURCE_DIR=<the project's root> -P tests/test_platform_layout.cmake
set(system_header [[#[ 	]*include[ 	]*<(unistd\.h|fcntl\.h|sys/[^>]*|windows\.h|dirent\.h|spawn\.h|shellapi\.h|shlobj\.h|knownfolders\.h)>]])

set(offences)
foreach(folder platform tests)
    file(GLOB files LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "${system_header}")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
            list(APPEND offences "${name}: ${line}")
        endforeach()
    endforeach()
endforeach()

if(offences)
    list(JOIN offences "\n  " listed)
    message(FATAL_ERROR "A file shared by both systems includes a system's own header; move the code that "
                        "needs it into the system's folder (posix/ or windows/):\n  ${listed}")
endif()
message(STATUS "No file directly in platform/ or tests/ includes a system's own header.")
