# Makes the folder a player copies, and a ZIP of it beside it: the program without its debug information (the
# build keeps that in its own quillon-native.exe) and the notices that the libraries linked into the program
# ask a binary distribution to carry. Run after each link of the Windows program:
#   cmake -DPROGRAM=EXE -DFOLDER=DIR -DSTRIP=STRIP -P player_folder.cmake
#
# The notices are Debian's copyright files of the packages the libraries were built from (the same source
# versions, scripts/windows/deps.sh). Only these licences ask for their notice in a binary:
# - SDL2: its software YUV conversion (University of California, Brown University) and its maths functions
#   (Sun) ask for their notices in all copies;
# - libzip: BSD 3-clause;
# - Dear ImGui: MIT (Expat);
# - the mingw-w64 runtime and winpthreads: ZPL 2.1, MIT, BSD 3-clause and Lucent's gdtoa licence.
# libpng and zlib ask it of source distributions only, fmt waives it for compiled code, stb is taken as public
# domain, and libstdc++ and libgcc are under the GCC Runtime Library Exception.
foreach(variable PROGRAM FOLDER STRIP)
  if(NOT ${variable})
    message(FATAL_ERROR "player folder: ${variable} is not set")
  endif()
endforeach()
set(notices
  "SDL2.txt=/usr/share/doc/libsdl2-2.0-0/copyright"
  "libzip.txt=/usr/share/doc/libzip4/copyright"
  "Dear-ImGui.txt=/usr/share/doc/libimgui-dev/copyright"
  "mingw-w64-runtime-and-winpthreads.txt=/usr/share/doc/mingw-w64-x86-64-dev/copyright")

file(REMOVE_RECURSE "${FOLDER}" "${FOLDER}.zip")
file(MAKE_DIRECTORY "${FOLDER}/notices")
get_filename_component(name "${PROGRAM}" NAME)
execute_process(COMMAND "${STRIP}" --strip-all -o "${FOLDER}/${name}" "${PROGRAM}" RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "player folder: ${STRIP} could not strip ${PROGRAM}")
endif()
foreach(notice IN LISTS notices)
  string(REPLACE "=" ";" pair "${notice}")
  list(GET pair 0 target)
  list(GET pair 1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "player folder: ${source} is missing; its package (scripts/setup.sh installs it) "
                        "holds the notice the program must carry")
  endif()
  file(COPY_FILE "${source}" "${FOLDER}/notices/${target}")
endforeach()

get_filename_component(parent "${FOLDER}" DIRECTORY)
get_filename_component(folder_name "${FOLDER}" NAME)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${folder_name}.zip" --format=zip -- "${folder_name}"
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "player folder: could not make ${FOLDER}.zip")
endif()
