# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-threads variant of the compiler, because GoogleTest and the C++
# thread library need it; the runtime is linked statically (see the top
# CMakeLists), so the .exe runs on a bare Windows. Tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WOCHLAUF_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WOCHLAUF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WOCHLAUF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WOCHLAUF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WOCHLAUF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(WOCHLAUF_WINE NAMES wine wine64)
if(WOCHLAUF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WOCHLAUF_WINE})
endif()

# An .exe for users is an optimised one unless the caller asks otherwise.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
