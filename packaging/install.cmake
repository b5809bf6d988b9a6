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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zelvane developers <zelvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vertical-scrolling shoot-'em-up")
set(CPACK_PACKAGE_DESCRIPTION
    "Fly up three stages and an end stage, fire five attacks chosen by three buttons, and save replays that reproduce a game exactly.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps (SDL2, SDL2_mixer, FluidSynth, X11, the C++ runtime); the
# soundfont the music is played with is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
include(CPack)
