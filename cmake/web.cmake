# The WebAssembly game for the hosting page in web/. Included by the top-level CMakeLists.txt
# under emscripten, after the modules are defined.
#
# Output is romika_web.js with its .wasm and .data (the preloaded font) in ${CMAKE_BINARY_DIR}/web:
# emcc's .html output is not used, its HTML minifier crashes in Debian's emscripten.

set(ROMIKA_WEB_OPT "-Os" CACHE STRING "Optimisation level of the web build (-O2 or -Os)")
option(ROMIKA_WEB_PRELOAD_FONT "Put assets/fonts/malgun.ttf into the wasm file system" ON)

# Release flags for every module of this build; read at generate time, so setting them here
# still reaches the targets defined above.
set(CMAKE_C_FLAGS_RELEASE "${ROMIKA_WEB_OPT} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "${ROMIKA_WEB_OPT} -DNDEBUG")

# Emscripten ignores exceptions unless asked (a throw would abort); the font chain, the page
# bridge and the web entry point's clean-up all catch failures, so every module needs them.
set(ROMIKA_WEB_MODULES romika_logic romika_log romika_draw romika_platform romika_ui
    romika_engine romika_overlay romika_entry)
foreach(module ${ROMIKA_WEB_MODULES})
  target_compile_options(${module} PRIVATE -fexceptions)
endforeach()

add_executable(romika_web src/main.cpp)
target_compile_definitions(romika_web PRIVATE ROMIKA_PROGRAM)
target_compile_options(romika_web PRIVATE ${ROMIKA_WARNINGS} -fexceptions)
target_link_libraries(romika_web PRIVATE romika_overlay romika_engine)
set_target_properties(romika_web PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)

set(ROMIKA_WEB_FONT ${CMAKE_SOURCE_DIR}/assets/fonts/malgun.ttf)
target_link_options(romika_web PRIVATE
  ${ROMIKA_WEB_OPT}
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  # The page reads the session file for its download button and the guide's text.
  "SHELL:-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString")
if(ROMIKA_WEB_PRELOAD_FONT)
  # The resource base directory is "/", so the first font candidate resolves to this path.
  # The page draws its own texts with NotoSansKR-VF.ttf through @font-face; the wasm needs
  # only this one.
  target_link_options(romika_web PRIVATE
    "SHELL:--preload-file ${ROMIKA_WEB_FONT}@/assets/fonts/malgun.ttf")
  set_property(TARGET romika_web APPEND PROPERTY LINK_DEPENDS ${ROMIKA_WEB_FONT})
endif()
