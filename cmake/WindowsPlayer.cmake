# kelvatry.exe stays lean and starts on a plain Windows machine: no exceptions
# or RTTI, unused sections dropped, symbols stripped, and the GCC run-time
# (libgcc, libstdc++, winpthread) linked in, so that it imports system DLLs
# only.
add_compile_options(-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections)
# Function-local statics are first reached on the main thread, while the
# player starts and before the feeder thread exists: no guards needed.
add_compile_options(-fno-threadsafe-statics)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)
# The start-up sets the x87 unit to double precision (53 bits), as Microsoft's
# run-time does, instead of MinGW's default of extended precision.
add_link_options(${CMAKE_FIND_ROOT_PATH}/lib/CRT_fp8.o)
