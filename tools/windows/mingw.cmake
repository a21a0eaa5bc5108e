# Cross-building for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers: the plain ones use win32 threads and have no std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZD_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZD_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZD_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZD_MINGW}-windres)
set(CMAKE_AR ${ZD_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZD_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries for Windows only from the mingw root and the
# prefixes given (SDL2's); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZD_MINGW} ${ZD_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZD_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs of the compiler beside the programs: libgcc, libstdc++
# and winpthread go into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# ctest (and the tests' listing at build time) runs the Windows programs
# under wine, in a prefix inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh ${CMAKE_BINARY_DIR}/wine)
