# The 64-bit Windows build, cross-compiled here with MinGW-w64 (cmake/mingw-w64.cmake).
# Included by the top-level CMakeLists.txt in place of the desktop's SDL2 and fontconfig
# packages; romika_windows_targets() adds the program, its tests under Wine and its two
# packages once the modules are defined.
#
#   cmake -S . -B build/windows-build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DROMIKA_WINDOWS_DEPS="$(scripts/build-windows-deps.sh)"
# (`make windows` does all of it.)

set(ROMIKA_WINDOWS_DEPS "" CACHE PATH
    "Static SDL2, FreeType and SDL2_ttf for MinGW (the prefix scripts/build-windows-deps.sh prints)")
if(NOT EXISTS "${ROMIKA_WINDOWS_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "ROMIKA_WINDOWS_DEPS='${ROMIKA_WINDOWS_DEPS}' holds no libSDL2.a: "
                      "pass the prefix that scripts/build-windows-deps.sh prints")
endif()

# One program file that needs no DLL beside it, not even the compiler's runtime.
add_link_options(-static -static-libgcc -static-libstdc++)

# What the static SDL needs from Windows (its sdl2.pc's list without setupapi, which only its
# joystick and HID code use) and what the game's own Windows code calls (the registry, the
# known folders).
set(ROMIKA_WINDOWS_SYSTEM_LIBS user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32
    shell32)

add_library(romika_media INTERFACE)
target_include_directories(romika_media INTERFACE ${ROMIKA_WINDOWS_DEPS}/include/SDL2
                                                  ${ROMIKA_WINDOWS_DEPS}/include)
# The game has its own main() and SDL2main is not built: SDL.h must not rename main to
# SDL_main in any file, whichever header brings SDL.h in first.
target_compile_definitions(romika_media INTERFACE "SDL_MAIN_HANDLED=")
target_link_libraries(romika_media INTERFACE ${ROMIKA_WINDOWS_DEPS}/lib/libSDL2_ttf.a
  ${ROMIKA_WINDOWS_DEPS}/lib/libfreetype.a ${ROMIKA_WINDOWS_DEPS}/lib/libSDL2.a
  ${ROMIKA_WINDOWS_SYSTEM_LIBS})

set(ROMIKA_WINDOWS_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages CACHE PATH
    "Where the Windows zip and installer are written")
set(ROMIKA_WINDOWS_ZIP_NAME romika-${PROJECT_VERSION}-windows-x64)
set(ROMIKA_WINDOWS_SETUP ${ROMIKA_WINDOWS_PACKAGE_DIR}/romika-${PROJECT_VERSION}-setup.exe)
# The Linux build that the whole-program tests compare the Windows program with (the
# Makefile's build/desktop).
set(ROMIKA_LINUX_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/desktop CACHE PATH
    "The Linux build the Windows program tests compare with")

if(ROMIKA_BUILD_TESTS)
  enable_testing() # here, at the top level: called from a function it makes no test list
endif()

# The icon: every size Windows asks for (list views, title bar, taskbar, Start menu, the
# desktop at large scales), drawn from the same picture as the Linux launcher's.
function(romika_windows_icon out)
  find_program(ROMIKA_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(ROMIKA_IMAGEMAGICK convert REQUIRED)
  set(svg ${CMAKE_SOURCE_DIR}/packaging/romika.svg)
  set(dir ${CMAKE_BINARY_DIR}/generated/icon)
  set(commands)
  set(pngs)
  foreach(size 16 20 24 32 40 48 64 256)
    list(APPEND commands COMMAND ${ROMIKA_RSVG_CONVERT} -w ${size} -h ${size} ${svg}
                         -o ${dir}/romika-${size}.png)
    list(APPEND pngs ${dir}/romika-${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${commands}
    COMMAND ${ROMIKA_IMAGEMAGICK} ${pngs} ${out}
    DEPENDS ${svg}
    COMMENT "Drawing the program's icon")
endfunction()

function(romika_windows_targets)
  set(generated ${CMAKE_BINARY_DIR}/generated)
  set(ROMIKA_WINDOWS_ICON ${generated}/romika.ico)
  romika_windows_icon(${ROMIKA_WINDOWS_ICON})

  # The icon, the manifest and the version shown in the file's properties.
  set(ROMIKA_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(ROMIKA_MANIFEST_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(ROMIKA_WINDOWS_MANIFEST ${generated}/romika.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/romika.manifest.in
                 ${ROMIKA_WINDOWS_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/romika.rc.in ${generated}/romika.rc @ONLY)
  set_source_files_properties(${generated}/romika.rc PROPERTIES OBJECT_DEPENDS
                              "${ROMIKA_WINDOWS_ICON};${ROMIKA_WINDOWS_MANIFEST}")

  # A GUI program: started from the Start menu it shows no console (it attaches to the one it
  # was started from itself).
  add_executable(romika WIN32 src/main.cpp ${generated}/romika.rc)
  target_compile_definitions(romika PRIVATE ROMIKA_PROGRAM)
  target_compile_options(romika PRIVATE ${ROMIKA_WARNINGS})
  target_link_libraries(romika PRIVATE romika_engine)
  set_target_properties(romika PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Without the static C++ library's symbols the download is 2.4 MB smaller.
  target_link_options(romika PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # The resource base directory is the program's own: its fonts sit beside it.
  add_custom_command(TARGET romika POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets)

  if(ROMIKA_BUILD_TESTS)
    romika_windows_tests()
  endif()
  romika_windows_packages()
endfunction()

# ---- Tests under Wine -------------------------------------------------------------------------
macro(romika_windows_tests)
  # GoogleTest from Debian's own source (libgtest-dev ships it), built with the cross compiler.
  set(ROMIKA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Windows threads, not MinGW's pthreads emulation.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest and GTest::gmock, as Debian's installed package does.
  add_subdirectory(${ROMIKA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Every test program runs through Wine, in a prefix of this build's own (made on first use).
  set(ROMIKA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh
      ${ROMIKA_WINEPREFIX})
  # Made by the build, so that no test pays for Wine's first start (about 10 s).
  add_custom_command(
    OUTPUT ${ROMIKA_WINEPREFIX}/.romika-prefix-ready
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/lib.sh
    COMMENT "Making the Wine prefix the tests run in")
  add_custom_target(romika_wineprefix ALL DEPENDS ${ROMIKA_WINEPREFIX}/.romika-prefix-ready)
  # Listing a program's tests starts Wine, which takes seconds on a busy machine.
  set(ROMIKA_TEST_DISCOVERY_TIMEOUT 120)
  # Wine shows the Unix root as drive Z:; a path given that way holds whatever the program's
  # current drive is.
  set(ROMIKA_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
  set(ROMIKA_TEST_BINARY_DIR "Z:${CMAKE_BINARY_DIR}")
  add_subdirectory(tests)

  # Whole-program tests under Wine and Xvfb: tests/windows/*.sh, each given the program (the
  # installer, for wine_installer*.sh), this build's folder and the Linux build's (its program
  # and layout tool to compare with), and told where the packages are. `make test-windows`
  # builds all of them first.
  file(GLOB wine_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.sh)
  list(FILTER wine_tests EXCLUDE REGEX "/(lib|wine-run)\\.sh$") # helpers, not tests
  foreach(script ${wine_tests})
    get_filename_component(name ${script} NAME_WE)
    set(subject $<TARGET_FILE:romika>)
    if(name MATCHES "^wine_installer")
      set(subject ${ROMIKA_WINDOWS_SETUP})
    endif()
    add_test(NAME windows.${name}
             COMMAND bash ${script} ${subject} ${CMAKE_BINARY_DIR} ${ROMIKA_LINUX_BUILD_DIR})
    set_tests_properties(windows.${name} PROPERTIES LABELS windows-program TIMEOUT 600
      RUN_SERIAL TRUE
      ENVIRONMENT "ROMIKA_WINEPREFIX=${ROMIKA_WINEPREFIX};ROMIKA_WINDOWS_PACKAGES=${ROMIKA_WINDOWS_PACKAGE_DIR}")
  endforeach()
endmacro()

# ---- Packages -----------------------------------------------------------------------------------
# romika_windows_packages target: in ROMIKA_WINDOWS_PACKAGE_DIR, the portable zip
# romika-<version>-windows-x64.zip and the installer romika-<version>-setup.exe.
function(romika_windows_packages)
  find_program(ROMIKA_ZIP zip)
  find_program(ROMIKA_MAKENSIS makensis)
  set(out ${ROMIKA_WINDOWS_PACKAGE_DIR})
  set(name ${ROMIKA_WINDOWS_ZIP_NAME})
  set(stage ${CMAKE_BINARY_DIR}/stage/${name})
  set(zip ${out}/${name}.zip)
  set(setup ${ROMIKA_WINDOWS_SETUP})
  set(nsi ${CMAKE_SOURCE_DIR}/packaging/windows/romika.nsi)
  file(GLOB_RECURSE fonts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fonts/*)
  set(docs ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/RESEARCH_BASIS.md
      ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt)

  # The folder both packages are made from: what the player gets.
  add_custom_command(
    OUTPUT ${stage}/romika.exe
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/assets
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:romika> ${stage}/romika.exe
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/fonts ${stage}/assets/fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${docs} ${stage}
    DEPENDS romika ${fonts} ${docs}
    COMMENT "Gathering the Windows package's files")

  set(outputs)
  if(ROMIKA_ZIP)
    add_custom_command(
      OUTPUT ${zip}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
      COMMAND ${ROMIKA_ZIP} -q -r -X -9 ${zip} ${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/stage
      DEPENDS ${stage}/romika.exe
      COMMENT "Packing ${name}.zip")
    list(APPEND outputs ${zip})
  else()
    message(WARNING "zip not found: no portable zip (scripts/setup.sh --windows)")
  endif()
  if(ROMIKA_MAKENSIS)
    add_custom_command(
      OUTPUT ${setup}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${ROMIKA_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
              -DRC_VERSION=${PROJECT_VERSION}.0 -DSTAGE=${stage} -DICON=${ROMIKA_WINDOWS_ICON}
              -DMARKER=${CMAKE_SOURCE_DIR}/packaging/INSTALLED "-DPUBLISHER=${ROMIKA_PUBLISHER}"
              -DOUTFILE=${setup} ${nsi}
      DEPENDS ${stage}/romika.exe ${nsi} ${ROMIKA_WINDOWS_ICON} ${CMAKE_SOURCE_DIR}/packaging/INSTALLED
      COMMENT "Making the installer romika-${PROJECT_VERSION}-setup.exe")
    list(APPEND outputs ${setup})
  else()
    message(WARNING "makensis not found: no installer (scripts/setup.sh --windows)")
  endif()
  add_custom_target(romika_windows_packages DEPENDS ${outputs})
endfunction()
