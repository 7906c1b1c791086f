# The WebAssembly game for the hosting page in web/. Included by the top-level CMakeLists.txt
# under emscripten, after the modules are defined; its fonts come from cmake/web-fonts.cmake.
#
# Output is romika_web.js with its .wasm in ${CMAKE_BINARY_DIR}/web (and a .data only with
# ROMIKA_WEB_PRELOAD_FONT): emcc's .html output is not used, its HTML minifier crashes in
# Debian's emscripten.

# Built for size: on a slow link the download is most of the wait for the first screen.
set(ROMIKA_WEB_OPT "-Oz" CACHE STRING "Optimisation level of the web build (-O2, -Os or -Oz)")
option(ROMIKA_WEB_LTO "Link-time optimisation of the game's own code" ON)

# Release flags for every module of this build; read at generate time, so setting them here
# still reaches the targets defined above.
set(ROMIKA_WEB_CODE_FLAGS "${ROMIKA_WEB_OPT}")
if(ROMIKA_WEB_LTO)
  string(APPEND ROMIKA_WEB_CODE_FLAGS " -flto")
endif()
set(CMAKE_C_FLAGS_RELEASE "${ROMIKA_WEB_CODE_FLAGS} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "${ROMIKA_WEB_CODE_FLAGS} -DNDEBUG")

# Emscripten ignores exceptions unless asked (a throw would abort); the font chain, the page
# bridge and the web entry point's clean-up all catch failures, so every module needs them.
set(ROMIKA_WEB_MODULES romika_logic romika_log romika_draw romika_platform romika_ui
    romika_engine romika_overlay romika_entry)
foreach(module ${ROMIKA_WEB_MODULES})
  target_compile_options(${module} PRIVATE -fexceptions)
endforeach()
# The built-in font is cut before the module that embeds it is built (one rule, one runner).
add_dependencies(romika_platform romika_web_fonts)

# page_records.cpp: the records reader exported to the page, a part of the web game only.
add_executable(romika_web src/main.cpp src/page_records.cpp)
target_compile_definitions(romika_web PRIVATE ROMIKA_PROGRAM)
target_compile_options(romika_web PRIVATE ${ROMIKA_WARNINGS} -fexceptions)
target_link_libraries(romika_web PRIVATE romika_overlay romika_engine)
set_target_properties(romika_web PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)

target_link_options(romika_web PRIVATE
  ${ROMIKA_WEB_OPT}
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  # The page reads the game's own session file (its download falls back to it when the page
  # cannot keep rows) and the guide's text.
  "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString")
if(ROMIKA_WEB_LTO)
  target_link_options(romika_web PRIVATE -flto)
endif()
if(ROMIKA_WEB_PRELOAD_FONT)
  # The resource base directory is "/", so the first font candidate resolves to this path.
  # Without it, nothing is at any packaged font path of the chain (there are no system fonts
  # either) and the game opens its built-in font, which has the same characters.
  target_link_options(romika_web PRIVATE
    "SHELL:--preload-file ${ROMIKA_WEB_GAME_FONT}@/assets/fonts/malgun.ttf")
  set_property(TARGET romika_web APPEND PROPERTY LINK_DEPENDS ${ROMIKA_WEB_GAME_FONT})
endif()
# The page's font and the glyph check are part of every build of the game.
add_dependencies(romika_web romika_web_fonts)
