# Cross-building for 64-bit Windows with Debian's mingw-w64 g++ (POSIX threads).
# QUILLON_WINDOWS_DEPS_PREFIX names the folder scripts/windows/deps.sh filled.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quillon_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quillon_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quillon_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${quillon_triplet}-windres)
set(CMAKE_AR ${quillon_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${quillon_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed on to the try_compile projects CMake configures on the way.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLON_WINDOWS_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${quillon_triplet})
if(QUILLON_WINDOWS_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUILLON_WINDOWS_DEPS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} "${QUILLON_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${quillon_triplet}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/${quillon_triplet}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, the C++ runtime and winpthread too: the program is one
# file with nothing beside it. SDL_MAIN_HANDLED keeps main() the program's own
# (no SDL2main, no GUI subsystem).
set(CMAKE_C_FLAGS_INIT "-DSDL_MAIN_HANDLED")
set(CMAKE_CXX_FLAGS_INIT "-DSDL_MAIN_HANDLED")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
