# Cross-compiling for Windows with Debian's MinGW-w64 (g++-mingw-w64-*).
# Included by the per-architecture files, which set MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first.
#
# The posix thread model, whose libstdc++ has the whole thread library for the
# tools; the player uses none of it (its feeder runs on a Win32 thread), so
# none of it is linked into kelvatry.exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
