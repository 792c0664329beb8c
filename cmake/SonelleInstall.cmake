# `cmake --install build --prefix P` gives the XDG layout: P/bin/sonelle and
# P/bin/sonelle-tool, the plug-ins in P/lib/sonelle/Plugin/ (where an installed player
# looks, src/core/app_folders.cpp), and the desktop files under P/share/ (data/).
# `cpack -G DEB` in the build folder packages the same tree as a Debian package.
install(TARGETS sonelle sonelle-tool RUNTIME DESTINATION bin)
get_property(sonelle_plugin_targets GLOBAL PROPERTY SONELLE_PLUGIN_TARGETS)
install(TARGETS ${sonelle_plugin_targets} LIBRARY DESTINATION lib/sonelle/Plugin)

# Debian wants the copyright and a compressed changelog in the package's doc folder.
set(doc ${CMAKE_BINARY_DIR}/share/doc/sonelle)
add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/data/debian/changelog > ${doc}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog)
add_custom_target(sonelle_package_docs ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${doc}/changelog.gz ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION share/doc/sonelle)

set(CPACK_PACKAGE_NAME sonelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sonelle developers <sonelle-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio player with playlists, lyrics and an equalizer")
set(CPACK_PACKAGE_DESCRIPTION "Sonelle is a desktop audio player with a Traditional-Chinese interface.
It plays local files of many formats, CUE segments, internet radio and
tracker modules, with playlists, folder mode, lyrics, cover art, a 16-band
equalizer, a tray icon, global hotkeys and media controls (MPRIS).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mapped at run time (src/audio/lazy_link.h) rather than linked, so dpkg-shlibdeps cannot
# see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libavformat59, libavcodec59, libavutil57, libswresample4, libsdl2-2.0-0, libmediainfo0v5, libopenmpt0")
# Qt's own dialog texts in Traditional Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
