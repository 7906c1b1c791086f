# The web build's fonts, cut down to the characters its texts use (tools/web_fonts.py): the
# built-in font that the game compiles in, the page's font as WOFF2, and, when the game's
# packaged font is preloaded (ROMIKA_WEB_PRELOAD_FONT), a subset of that one. A glyph check
# fails the build when a shown character has no glyph in one of them.
#
# Included by the top-level CMakeLists.txt under emscripten before the built-in font is
# embedded: it points ROMIKA_BUILTIN_FONT at the subset. The desktop build and the packaged
# font files are not touched.

option(ROMIKA_WEB_PRELOAD_FONT
  "Preload a subset of assets/fonts/malgun.ttf; without it the game uses its built-in font" OFF)

# Debian's python3-fonttools belongs to the system's python3, which need not be the first on
# PATH; scripts/build-web.sh passes the one that has it.
set(ROMIKA_WEB_PYTHON "python3" CACHE FILEPATH "A python3 with fontTools and brotli")
execute_process(COMMAND ${ROMIKA_WEB_PYTHON} -c "import fontTools.subset, brotli"
                RESULT_VARIABLE ROMIKA_WEB_FONTTOOLS ERROR_QUIET OUTPUT_QUIET)
if(NOT ROMIKA_WEB_FONTTOOLS EQUAL 0)
  message(FATAL_ERROR "${ROMIKA_WEB_PYTHON} cannot import fontTools and brotli: install "
                      "python3-fonttools and python3-brotli (scripts/setup.sh --all)")
endif()

set(ROMIKA_WEB_FONT_TOOL ${CMAKE_SOURCE_DIR}/tools/web_fonts.py)
set(ROMIKA_WEB_FONT_DIR ${CMAKE_BINARY_DIR}/web-fonts)
# Every file the texts are read from: a changed text cuts the fonts again.
file(GLOB_RECURSE ROMIKA_WEB_TEXT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.hpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js)

# romika_web_subset(OUTPUT SOURCE NAME): OUTPUT is SOURCE cut to the shown characters and
# renamed NAME (a subset may not keep the original's reserved names).
function(romika_web_subset output source name)
  get_filename_component(file ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${ROMIKA_WEB_PYTHON} ${ROMIKA_WEB_FONT_TOOL} subset --root ${CMAKE_SOURCE_DIR}
            --name ${name} ${source} ${output}
    DEPENDS ${source} ${ROMIKA_WEB_FONT_TOOL} ${ROMIKA_WEB_TEXT_SOURCES}
    COMMENT "Cutting ${file} to the shown characters"
    VERBATIM)
endfunction()

set(ROMIKA_BUILTIN_FONT ${ROMIKA_WEB_FONT_DIR}/builtin.ttf)
romika_web_subset(${ROMIKA_BUILTIN_FONT} ${CMAKE_SOURCE_DIR}/third_party/nanum/NanumSquareR.ttf
                  "Romika Builtin")

# The page's font: what style.css names in its @font-face.
set(ROMIKA_WEB_PAGE_FONT ${ROMIKA_WEB_FONT_DIR}/romika-hangul.woff2)
romika_web_subset(${ROMIKA_WEB_PAGE_FONT} ${CMAKE_SOURCE_DIR}/assets/fonts/NotoSansKR-VF.ttf
                  "Romika Hangul")

set(ROMIKA_WEB_CHECKED_FONTS ${ROMIKA_BUILTIN_FONT} ${ROMIKA_WEB_PAGE_FONT})
if(ROMIKA_WEB_PRELOAD_FONT)
  set(ROMIKA_WEB_GAME_FONT ${ROMIKA_WEB_FONT_DIR}/malgun.ttf)
  romika_web_subset(${ROMIKA_WEB_GAME_FONT} ${CMAKE_SOURCE_DIR}/assets/fonts/malgun.ttf
                    "Romika Game")
  list(APPEND ROMIKA_WEB_CHECKED_FONTS ${ROMIKA_WEB_GAME_FONT})
endif()

set(ROMIKA_WEB_GLYPH_STAMP ${ROMIKA_WEB_FONT_DIR}/glyph-check.stamp)
add_custom_command(
  OUTPUT ${ROMIKA_WEB_GLYPH_STAMP}
  COMMAND ${ROMIKA_WEB_PYTHON} ${ROMIKA_WEB_FONT_TOOL} check --root ${CMAKE_SOURCE_DIR}
          ${ROMIKA_WEB_CHECKED_FONTS}
  COMMAND ${CMAKE_COMMAND} -E touch ${ROMIKA_WEB_GLYPH_STAMP}
  DEPENDS ${ROMIKA_WEB_CHECKED_FONTS} ${ROMIKA_WEB_FONT_TOOL} ${ROMIKA_WEB_TEXT_SOURCES}
  COMMENT "Checking that every shown character has a glyph in the web fonts"
  VERBATIM)
add_custom_target(romika_web_fonts DEPENDS ${ROMIKA_WEB_GLYPH_STAMP})
