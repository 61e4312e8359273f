# Included after project() in the Windows build (scripts/build-windows.sh):
# libraries resolve to static archives only, never to a DLL's import library,
# so the program ships as one file.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
