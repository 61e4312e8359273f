# Included after project() in the Windows build (scripts/build-windows.sh):
# libraries resolve to static archives only, never to a DLL's import library,
# so the program ships as one file.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# SDL_opengl.h includes all of windows.h only to learn APIENTRY; given it, it
# leaves windows.h out, so its macros (IN, OUT, near, far, ERROR...) stay out
# of the files that draw with OpenGL. The values are windows.h's own, so files
# that do include it see no redefinition.
add_compile_definitions(WINAPI=__stdcall APIENTRY=WINAPI)

# The larger test programs' combined sources hold more sections than COFF's
# default limit allows.
add_compile_options(-Wa,-mbig-obj)
# g++ 12 emits C++23's constexpr type_info::operator== inline as well as
# keeping it in the static libstdc++ (GCC bug 110572); the two copies are the
# same code.
add_link_options(-Wl,--allow-multiple-definition)
