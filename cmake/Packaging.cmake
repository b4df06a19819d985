# The Debian package, made by CPack from the install rules: in a Release build folder,
# `cpack -G DEB` (or the "package" workflow preset) writes brevane_<version>_amd64.deb with the
# plug-in bundles, the Standalone as brevane and brevane-render (installed beside their
# targets), and the menu entry, icons, manual pages, copyright and changelog installed here.

set(brevane_packaging ${PROJECT_SOURCE_DIR}/cmake/packaging)
set(brevane_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevane)
set(brevane_generated ${PROJECT_BINARY_DIR}/packaging)

# The changelog's latest entry is the release being packaged.
string(REPLACE "." "\\." brevane_version_pattern "${PROJECT_VERSION}")
file(STRINGS ${brevane_packaging}/changelog brevane_changelog_top LIMIT_COUNT 1)
if(NOT brevane_changelog_top MATCHES "^brevane \\(${brevane_version_pattern}\\) ")
    message(FATAL_ERROR "cmake/packaging/changelog does not start with version ${PROJECT_VERSION}: add an entry for it")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${brevane_packaging}/changelog)

# Manual pages and the changelog go in compressed as Debian wants them: gzip at its best, with
# no name or time stamp, so that the same sources always give the same package.
find_program(BREVANE_GZIP gzip REQUIRED)
function(brevane_gzip source destination)
    execute_process(COMMAND ${BREVANE_GZIP} -9 -n -c ${source}
                    OUTPUT_FILE ${destination}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
endfunction()

foreach(page brevane brevane-render)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1.in ${brevane_generated}/${page}.1 @ONLY)
    brevane_gzip(${brevane_generated}/${page}.1 ${brevane_generated}/${page}.1.gz)
    install(FILES ${brevane_generated}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

brevane_gzip(${brevane_packaging}/changelog ${brevane_generated}/changelog.gz)
install(FILES ${brevane_packaging}/copyright ${brevane_generated}/changelog.gz DESTINATION ${brevane_docdir})

# The Standalone in the desktop's menu, with the icons the artwork generator draws.
install(FILES ${brevane_packaging}/brevane.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/artwork/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)

# The programs and plug-ins are installed as files, not targets, so CMake's own stripping
# (cmake --install --strip, CPACK_STRIP_FILES) passes them by: they are stripped here, as
# Debian's tools strip them. This runs after the install rules above and in plugin/ and tools/.
install(CODE "set(brevane_strip \"${CMAKE_STRIP}\")
set(brevane_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB_RECURSE libraries "${root}/lib/vst3/Brevane.vst3/*.so" "${root}/lib/lv2/Brevane.lv2/*.so")
        foreach(file "${root}/${brevane_bindir}/brevane" "${root}/${brevane_bindir}/brevane-render" ${libraries})
            message(STATUS "Stripping: ${file}")
            execute_process(COMMAND "${brevane_strip}" --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevane)
set(CPACK_PACKAGE_VENDOR "Sablecrest")
set(CPACK_PACKAGE_CONTACT "Sablecrest <plugins@sablecrest.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo opto compressor plug-in (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION [=[Brevane is a stereo opto compressor. Its release comes from two envelope
stages, a fast one and a very slow one: most of the gain reduction lets go
within tens of milliseconds while a part of it lingers for seconds. Around it
sit a low-cut, input gain, a filtered side-chain key, compress/limit,
automatic make-up, wet/dry, output gain and oversampling.

This package holds the VST3 and LV2 plug-ins, the standalone application
(brevane) with a menu entry, and brevane-render, which processes audio files
offline.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://plugins.sablecrest.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these at run time, so the binaries' links do not name them: X11 itself for every
# window, its extensions for cursors, screens and scaling, and JACK for the Standalone.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1, libjack-jackd2-0 | libjack-0.125")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
