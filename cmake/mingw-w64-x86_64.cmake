# Cross-builds the Windows program (64-bit) on Linux with Debian's MinGW-w64 compiler
# (g++-mingw-w64-x86-64-posix) against a Qt built for MinGW-w64.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQT_MINGW_PREFIX=/path/to/qt6-mingw
#
# QT_MINGW_PREFIX names the Qt for Windows: a cache variable, or else the environment
# variable of the same name. Qt's build tools (moc, rcc) come from the host's Qt 6.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The toolchain file is read again by every try_compile; the prefix travels with it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QT_MINGW_PREFIX)
if(NOT QT_MINGW_PREFIX AND DEFINED ENV{QT_MINGW_PREFIX})
    set(QT_MINGW_PREFIX "$ENV{QT_MINGW_PREFIX}" CACHE PATH "Qt 6 built for MinGW-w64 (the folder that holds lib/cmake/Qt6)")
endif()
if(NOT QT_MINGW_PREFIX)
    message(FATAL_ERROR
        "QT_MINGW_PREFIX is not set. Set it to the folder of a Qt 6 built for MinGW-w64 (the folder that "
        "holds bin/Qt6Core.dll and lib/cmake/Qt6), as an environment variable or with -DQT_MINGW_PREFIX=...")
endif()
get_filename_component(QT_MINGW_PREFIX "${QT_MINGW_PREFIX}" ABSOLUTE)
if(NOT EXISTS "${QT_MINGW_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR
        "QT_MINGW_PREFIX is \"${QT_MINGW_PREFIX}\", which holds no Qt 6 (no lib/cmake/Qt6/Qt6Config.cmake). "
        "Set QT_MINGW_PREFIX to the folder of a Qt 6 built for MinGW-w64 (the folder that holds "
        "bin/Qt6Core.dll and lib/cmake/Qt6).")
endif()

# Libraries and headers come from MinGW-w64 and from the Qt for Windows only, never from
# the host; programs (the compiler, moc, rcc) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${QT_MINGW_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "${QT_MINGW_PREFIX}")

# Qt's tools run on the host: they are Debian's qt6-base-dev-tools.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "The host's Qt 6, whose moc and rcc the build runs")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host's Qt 6 CMake packages")
endif()
