# Installs the program with its fonts in lib/romika (its resource folder), a command in bin,
# and a launcher. An installed copy cannot write beside itself, so its session rows go to the
# per-user data folder.
include(GNUInstallDirs)
set(ROMIKA_APP_DIR ${CMAKE_INSTALL_LIBDIR}/romika)

install(TARGETS romika RUNTIME DESTINATION ${ROMIKA_APP_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/fonts DESTINATION ${ROMIKA_APP_DIR}/assets)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK ../${ROMIKA_APP_DIR}/romika
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/romika\" SYMBOLIC)
")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/romika.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/romika.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt ${CMAKE_SOURCE_DIR}/README.md
        ${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME romika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Romika developers <romika@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dial a telephone number from memory: a calm cognitive-training game")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
