# Includes run one way, from the system up to the program's start: platform/ < book/ <
# contacts/ < sync/ < ui/ < app/. A folder includes its own headers and those of the folders
# below it, never one above, so that the book's code never drags in a window, and the
# operating system's seams stand on nothing of the program. Outside platform/, only its
# neutral headers are included: an X_p.h is internal to platform/ (its tests may use it).
#   cmake -DSOURCE_DIR=<the project's root> -P tests/test_include_direction.cmake
cmake_minimum_required(VERSION 3.25)
set(layers platform book contacts sync ui app)
set(project_include [[^[ 	]*#[ 	]*include[ 	]*"([A-Za-z_]+)/[^"]*"]])

set(offences)
set(below)
foreach(layer IN LISTS layers)
    set(allowed ${layer} ${below})
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(file IN LISTS files)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        file(STRINGS "${file}" lines REGEX "${project_include}")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "${project_include}" included "${line}")
            set(folder "${CMAKE_MATCH_1}")
            if(NOT folder IN_LIST layers)
                continue() # a Qt header or a generated one, not the program's
            endif()
            if(NOT folder IN_LIST allowed)
                list(JOIN allowed ", " may)
                list(APPEND offences "${name} includes ${folder}/, above it (${layer}/ may include ${may}): ${line}")
            elseif(NOT layer STREQUAL "platform" AND line MATCHES "_p\\.h\"")
                list(APPEND offences "${name} includes a header internal to platform/: ${line}")
            endif()
        endforeach()
    endforeach()
    list(APPEND below ${layer})
endforeach()

if(offences)
    list(JOIN offences "\n  " listed)
    message(FATAL_ERROR "Includes against the direction platform < book < contacts < sync < ui < app:\n  ${listed}")
endif()
message(STATUS "Every include runs from a folder to its own or one below it.")
