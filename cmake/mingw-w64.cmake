# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
# the -posix compilers (std::thread and friends work), windres for the icon and version
# resource. Used for the libraries (scripts/build-windows-deps.sh) and for the game itself:
#   cmake -S . -B build/windows-build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROMIKA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROMIKA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROMIKA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ROMIKA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ROMIKA_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${ROMIKA_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

# Headers and libraries come from the MinGW sysroot (plus what a project adds to
# CMAKE_FIND_ROOT_PATH), never from the build machine's /usr; programs run here.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ROMIKA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
