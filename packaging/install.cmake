# `cmake --install` and the Debian package: the game in PREFIX/games, its data folder in
# PREFIX/share/games/zelvane (the program finds it from its own place, so any prefix works), the icon,
# the .desktop file and the AppStream metainfo where desktops look for them. Included by the top-level
# CMakeLists.txt after content/.
set(ZELVANE_APP_ID org.zelvane.Zelvane)
install(TARGETS zelvane RUNTIME DESTINATION games)
# Only the four folders the build generates: files a run wrote beside them (settings, caches, replays,
# screenshots) stay out.
install(DIRECTORY ${CMAKE_BINARY_DIR}/game/Data ${CMAKE_BINARY_DIR}/game/data ${CMAKE_BINARY_DIR}/game/Sound
                  ${CMAKE_BINARY_DIR}/game/sound
        DESTINATION share/games/zelvane)
foreach(size ${ZELVANE_ICON_PNGS})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zelvane.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ZELVANE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${ZELVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# What Debian asks of every package: the copyright file, the changelog and a manual page, the last
# two compressed without a time stamp so that the same sources give the same package.
find_program(ZELVANE_GZIP gzip REQUIRED)
set(ZELVANE_DOC_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ZELVANE_DOC_OUT})
foreach(doc changelog zelvane.6)
  add_custom_command(OUTPUT ${ZELVANE_DOC_OUT}/${doc}.gz
                     COMMAND ${ZELVANE_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/${doc} > ${ZELVANE_DOC_OUT}/${doc}.gz
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${doc} VERBATIM)
endforeach()
add_custom_target(zelvane_package_docs ALL DEPENDS ${ZELVANE_DOC_OUT}/changelog.gz ${ZELVANE_DOC_OUT}/zelvane.6.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${ZELVANE_DOC_OUT}/changelog.gz DESTINATION share/doc/zelvane)
install(FILES ${ZELVANE_DOC_OUT}/zelvane.6.gz DESTINATION share/man/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelvane developers <zelvane@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vertical-scrolling shoot-'em-up")
# One line of the control file each, within Debian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Fly up three stages and an end stage, fire five attacks chosen by three\n\
buttons, collect power for the burst, and keep your lives and continues.\n\
Every game is recorded and can be saved as a replay that reproduces it\n\
exactly. Music is MIDI, played through FluidSynth with a General MIDI\n\
soundfont.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps (SDL2, SDL2_mixer, FluidSynth, X11, the C++ runtime); the
# soundfont the music is played with is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
include(CPack)
