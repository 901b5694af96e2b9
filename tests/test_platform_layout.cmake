# platform/ is the operating system's side of the program, laid out so that a reader sees at
# once what touches the system and where each system's form of it is:
# - Each system's code lives in a folder of its own, platform/posix/ and platform/windows/,
#   beside the system-neutral headers and shared code in platform/, and tests/posix/ and
#   tests/windows/ beside the shared fixtures in tests/. So no file directly in platform/ or
#   tests/ may include a header that only one system has.
# - Each neutral header platform/X.h has its X.cpp in both systems' folders; every other
#   source file there belongs to a header of its own name, a neutral one or an internal one
#   (X_p.h, as Qt marks its private headers), and every header in a system's folder is internal.
# - Nothing in platform/ is a window, a dialog or a message box: those are ui/'s.
#   cmake -DSOURCE_DIR=<the project's root> -P tests/test_platform_layout.cmake
set(system_header [[^[ 	]*#[ 	]*include[ 	]*<(unistd\.h|fcntl\.h|sys/[^>]*|windows\.h|dirent\.h|spawn\.h|shellapi\.h|shlobj\.h|knownfolders\.h|wincred\.h|libsecret/[^>]*)>]])
set(widget_header [[^[ 	]*#[ 	]*include[ 	]*<(QtWidgets/[^>]*|QApplication|QWidget|QDialog|QMessageBox|QFileDialog|QInputDialog|QPushButton)>]])
set(systems posix windows)
set(platform "${SOURCE_DIR}/platform")

set(offences)
foreach(folder platform tests)
    file(GLOB files LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "${system_header}")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
            list(APPEND offences "${name} includes a system's own header: ${line}")
        endforeach()
    endforeach()
endforeach()

file(GLOB_RECURSE platform_files LIST_DIRECTORIES false "${platform}/*.h" "${platform}/*.cpp")
foreach(file IN LISTS platform_files)
    file(STRINGS "${file}" lines REGEX "${widget_header}")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        list(APPEND offences "${name} is no system code but a window's: ${line} (its place is ui/)")
    endforeach()
endforeach()

file(GLOB neutral_headers LIST_DIRECTORIES false "${platform}/*.h")
foreach(header IN LISTS neutral_headers)
    get_filename_component(name "${header}" NAME_WE)
    if(name MATCHES "_p$")
        continue()
    endif()
    foreach(system IN LISTS systems)
        if(NOT EXISTS "${platform}/${system}/${name}.cpp")
            list(APPEND offences "platform/${name}.h has no platform/${system}/${name}.cpp")
        endif()
    endforeach()
endforeach()

foreach(folder platform platform/posix platform/windows)
    file(GLOB sources LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        get_filename_component(name "${source}" NAME_WE)
        if(NOT EXISTS "${platform}/${name}.h" AND NOT EXISTS "${SOURCE_DIR}/${folder}/${name}_p.h"
           AND NOT EXISTS "${platform}/${name}_p.h")
            list(APPEND offences "${folder}/${name}.cpp belongs to no header of its name (platform/${name}.h, or ${folder}/${name}_p.h when internal)")
        endif()
    endforeach()
endforeach()
foreach(system IN LISTS systems)
    file(GLOB headers LIST_DIRECTORIES false "${platform}/${system}/*.h")
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        if(NOT name MATCHES "_p\\.h$")
            list(APPEND offences "platform/${system}/${name} is one system's header, so internal: name it ..._p.h")
        endif()
    endforeach()
endforeach()

if(offences)
    list(JOIN offences "\n  " listed)
    message(FATAL_ERROR "platform/ is not laid out as it should be:\n  ${listed}")
endif()
message(STATUS "platform/ holds system code alone, each neutral header paired by name on both systems.")
