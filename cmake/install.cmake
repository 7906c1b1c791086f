# Installs the program with its fonts in lib/romika (its resource folder), the command
# games/romika, a launcher, an icon, the AppStream entry and the manual page; `make package`
# makes the Debian package of the same files.
#
# The marker file INSTALLED beside the program tells it that it is an installed copy: it then
# writes its session rows only to the per-user folder, whoever runs it. A copy without it (the
# build folder, the Windows zip) writes them beside itself.
#
# Install components:
#   program        everything but the fonts                         (make install, the package)
#   bundled_fonts  the fonts of assets/fonts and their licence      (make install)
#   debian         links to Debian's fonts-nanum in place of those, the machine-readable
#                  copyright and the changelog                      (the package only)
include(GNUInstallDirs)
set(ROMIKA_APP_DIR ${CMAKE_INSTALL_LIBDIR}/romika)
set(ROMIKA_GAMES_DIR games) # where Debian keeps the commands of games

find_program(ROMIKA_GZIP gzip REQUIRED)
set(pkg ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg})

# ---- Files made from the templates in packaging/ ----------------------------------------------

# The release date comes from the changelog's newest entry, whose version must be the project's.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in changelog_lines)
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^romika \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog.in: the newest entry is not ${PROJECT_VERSION}: "
                      "${changelog_top}")
endif()
foreach(line ${changelog_lines})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(month_name ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${month_name}" month)
if(month LESS 0)
  message(FATAL_ERROR "packaging/debian/changelog.in: no date in the newest entry's last line")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month 0${month})
endif()
if(day LESS 10)
  set(day 0${day})
endif()
set(ROMIKA_RELEASE_DATE ${year}-${month}-${day})

# The OFL as a copyright file's licence text: every line indented, an empty line as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt ofl_lines)
set(ROMIKA_OFL_TEXT "")
set(in_licence OFF)
foreach(line IN LISTS ofl_lines)
  if(line MATCHES "^SIL OPEN FONT LICENSE")
    set(in_licence ON)
  endif()
  if(in_licence)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND ROMIKA_OFL_TEXT " ${line}\n")
  endif()
endforeach()
string(STRIP "${ROMIKA_OFL_TEXT}" ROMIKA_OFL_TEXT)
set(ROMIKA_OFL_TEXT " ${ROMIKA_OFL_TEXT}")

configure_file(${CMAKE_SOURCE_DIR}/packaging/romika.6.in ${pkg}/romika.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${pkg}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/copyright.in ${pkg}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/romika.metainfo.xml.in
               ${pkg}/${ROMIKA_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian wants both compressed as far as gzip goes, with no time stamp inside.
add_custom_command(
  OUTPUT ${pkg}/romika.6.gz ${pkg}/changelog.gz
  COMMAND ${ROMIKA_GZIP} -9nkf ${pkg}/romika.6 ${pkg}/changelog
  DEPENDS ${pkg}/romika.6 ${pkg}/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(romika_packaging_files ALL DEPENDS ${pkg}/romika.6.gz ${pkg}/changelog.gz)

# ---- The program ------------------------------------------------------------------------------

install(TARGETS romika RUNTIME DESTINATION ${ROMIKA_APP_DIR} COMPONENT program)
# A stripped install (the package's, `cmake --install --strip`) also drops the compilers' notes,
# as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ROMIKA_APP_DIR}/romika\")
  endif()
" COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/INSTALLED DESTINATION ${ROMIKA_APP_DIR}
        COMPONENT program)
# The command and the launcher name the program where it was installed to, so that the menu
# starts it for anyone, root too (whose PATH has no games folder).
install(CODE "
  set(games \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ROMIKA_GAMES_DIR}\")
  file(MAKE_DIRECTORY \"\${games}\")
  file(CREATE_LINK ../${ROMIKA_APP_DIR}/romika \"\${games}/romika\" SYMBOLIC)
  file(READ \"${CMAKE_SOURCE_DIR}/packaging/romika.desktop.in\" launcher)
  string(REPLACE \"@ROMIKA_COMMAND@\" \"\${CMAKE_INSTALL_PREFIX}/${ROMIKA_GAMES_DIR}/romika\"
         launcher \"\${launcher}\")
  file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/romika.desktop\"
       \"\${launcher}\")
" COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/romika.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
install(FILES ${pkg}/${ROMIKA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(FILES ${pkg}/romika.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)

# ---- Fonts ------------------------------------------------------------------------------------

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/fonts DESTINATION ${ROMIKA_APP_DIR}/assets
        COMPONENT bundled_fonts)
install(FILES ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT bundled_fonts)

# The package's fonts are Debian's own files (the same bytes as assets/fonts), under the names
# the program looks for; the links are relative, as Debian wants them within /usr.
file(RELATIVE_PATH ROMIKA_NANUM_DIR /usr/${ROMIKA_APP_DIR}/assets/fonts
     /usr/share/fonts/truetype/nanum)
install(CODE "
  set(fonts \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ROMIKA_APP_DIR}/assets/fonts\")
  file(MAKE_DIRECTORY \"\${fonts}\")
  file(CREATE_LINK ${ROMIKA_NANUM_DIR}/NanumBarunGothic.ttf \"\${fonts}/malgun.ttf\" SYMBOLIC)
  file(CREATE_LINK ${ROMIKA_NANUM_DIR}/NanumSquareRoundR.ttf \"\${fonts}/NotoSansKR-VF.ttf\" SYMBOLIC)
" COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${pkg}/copyright ${pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME romika
        COMPONENT debian EXCLUDE_FROM_ALL)

# ---- The Debian package -----------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME romika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ROMIKA_CONTACT}")
set(CPACK_PACKAGE_VENDOR "${ROMIKA_PUBLISHER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dial a telephone number from memory, a memory-training game")
set(CPACK_PACKAGE_DESCRIPTION "\
A calm memory-training game for older adults, with a Korean interface (로미카).
A telephone number appears; dial it on the twelve-key keypad. After the first
correct digit the number disappears and the rest is dialled from memory, as
when making a real call.
.
There are 20 levels of 3 numbers each, from 4 to 10 digits, no time limit and
no way to lose. It is played with the mouse, by touch or from the keyboard.
Every finished game is kept as one row of a CSV file in the player's own data
folder, and a records screen sums up the last games for the player or a carer.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ROMIKA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-nanum)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# One package of the program and the Debian parts, without the bundled fonts.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_DEBIAN_PACKAGE_NAME romika)
include(CPack)
