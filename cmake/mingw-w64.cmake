# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
# The libraries built for the target (Qt, libxlsxwriter, minizip) live in
# KESTRO_WIN_DEPS/prefix (scripts/windows-toolchain makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTRO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTRO_MINGW}-windres)

if(NOT KESTRO_WIN_DEPS)
    if(DEFINED ENV{KESTRO_WIN_DEPS})
        set(KESTRO_WIN_DEPS "$ENV{KESTRO_WIN_DEPS}")
    else()
        set(KESTRO_WIN_DEPS "$ENV{HOME}/.cache/kestro-windows")
    endif()
endif()
set(KESTRO_WIN_PREFIX "${KESTRO_WIN_DEPS}/prefix")
# try_compile projects see the toolchain file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRO_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTRO_MINGW} "${KESTRO_WIN_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${KESTRO_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target's libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${KESTRO_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt's tools (moc, uic, rcc) run on the build machine: Debian's Qt 6.4.2, the
# version the target Qt was built from.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
