# The Windows build (cross-built with MinGW-w64, cmake/mingw-w64.cmake):
# every program lands in the build folder with the DLLs, Qt plugins and Qt's
# Russian translation beside it, ctest runs the test programs under Wine in a
# private prefix, and `windows_installer` makes the setup program and the
# portable zip.

set(KESTRO_WIN_DEPS_PREFIX "${KESTRO_WIN_DEPS}/prefix")
set(KESTRO_MINGW_SYSROOT /usr/x86_64-w64-mingw32)
set(KESTRO_MINGW_GCC_RUNTIME /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(KESTRO_QT_TRANSLATIONS /usr/share/qt6/translations)

# Programs and tests side by side, so one set of DLLs serves them all.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")

# What a program needs beside it: DLL name -> folder it comes from.
set(KESTRO_WIN_DLLS
    "${KESTRO_WIN_DEPS_PREFIX}/bin/Qt6Core.dll"
    "${KESTRO_WIN_DEPS_PREFIX}/bin/Qt6Gui.dll"
    "${KESTRO_WIN_DEPS_PREFIX}/bin/Qt6Widgets.dll"
    "${KESTRO_MINGW_GCC_RUNTIME}/libstdc++-6.dll"
    "${KESTRO_MINGW_GCC_RUNTIME}/libgcc_s_seh-1.dll"
    "${KESTRO_MINGW_SYSROOT}/lib/libwinpthread-1.dll"
    "${KESTRO_MINGW_SYSROOT}/lib/zlib1.dll")
# The test programs also need Qt Test (not shipped in the packages).
set(KESTRO_WIN_TEST_DLLS "${KESTRO_WIN_DEPS_PREFIX}/bin/Qt6Test.dll")
# Plugins by folder: platforms (the real one and the headless one), styles,
# image formats.
set(KESTRO_WIN_PLUGINS
    platforms/qwindows.dll
    platforms/qoffscreen.dll
    styles/qwindowsvistastyle.dll
    imageformats/qgif.dll
    imageformats/qico.dll
    imageformats/qjpeg.dll)
set(KESTRO_WIN_TRANSLATIONS "${KESTRO_QT_TRANSLATIONS}/qtbase_ru.qm")
# The register on a server: Qt SQL, its PostgreSQL driver, libpq and
# OpenSSL's libraries (for TLS).
if(KESTRO_SERVER_STORE)
    list(APPEND KESTRO_WIN_DLLS
        "${KESTRO_WIN_DEPS_PREFIX}/bin/Qt6Sql.dll"
        "${KESTRO_WIN_DEPS_PREFIX}/bin/libpq.dll"
        "${KESTRO_WIN_DEPS_PREFIX}/bin/libcrypto-3-x64.dll"
        "${KESTRO_WIN_DEPS_PREFIX}/bin/libssl-3-x64.dll")
    list(APPEND KESTRO_WIN_PLUGINS sqldrivers/qsqlpsql.dll)
endif()

foreach(file IN LISTS KESTRO_WIN_DLLS KESTRO_WIN_TEST_DLLS KESTRO_WIN_TRANSLATIONS)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "${file} is missing: run scripts/windows-toolchain")
    endif()
endforeach()

set(deployed "")
foreach(file IN LISTS KESTRO_WIN_DLLS KESTRO_WIN_TEST_DLLS)
    get_filename_component(name "${file}" NAME)
    list(APPEND deployed "${PROJECT_BINARY_DIR}/${name}")
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${name}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${PROJECT_BINARY_DIR}/${name}"
        DEPENDS "${file}" VERBATIM)
endforeach()
foreach(plugin IN LISTS KESTRO_WIN_PLUGINS)
    set(from "${KESTRO_WIN_DEPS_PREFIX}/plugins/${plugin}")
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "${from} is missing: run scripts/windows-toolchain")
    endif()
    list(APPEND deployed "${PROJECT_BINARY_DIR}/${plugin}")
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${plugin}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${from}" "${PROJECT_BINARY_DIR}/${plugin}"
        DEPENDS "${from}" VERBATIM)
endforeach()
list(APPEND deployed "${PROJECT_BINARY_DIR}/translations/qtbase_ru.qm")
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/translations/qtbase_ru.qm"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${KESTRO_WIN_TRANSLATIONS}"
            "${PROJECT_BINARY_DIR}/translations/qtbase_ru.qm"
    DEPENDS "${KESTRO_WIN_TRANSLATIONS}" VERBATIM)
add_custom_target(windows_runtime ALL DEPENDS ${deployed})

# ctest runs each Windows program through Wine, in a prefix of this build's
# own (made by the target wine_prefix, which `make test-windows` builds).
set(KESTRO_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run;${KESTRO_WINEPREFIX}")
add_custom_command(OUTPUT "${KESTRO_WINEPREFIX}/kestro-prefix-ready"
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-run" "${KESTRO_WINEPREFIX}" --init
    COMMENT "Making the private Wine prefix ${KESTRO_WINEPREFIX}" VERBATIM)
add_custom_target(wine_prefix DEPENDS "${KESTRO_WINEPREFIX}/kestro-prefix-ready")

# The packaged program: everything in one folder, the read-only files in the
# same base folder as the program.
function(kestro_install_windows_runtime)
    install(FILES ${KESTRO_WIN_DLLS} DESTINATION .)
    foreach(plugin IN LISTS KESTRO_WIN_PLUGINS)
        get_filename_component(folder "${plugin}" DIRECTORY)
        install(FILES "${KESTRO_WIN_DEPS_PREFIX}/plugins/${plugin}" DESTINATION "${folder}")
    endforeach()
    install(FILES ${KESTRO_WIN_TRANSLATIONS} DESTINATION translations)
endfunction()
