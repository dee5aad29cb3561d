# kelvatry.exe stays lean and starts on a plain Windows machine: no exceptions
# or RTTI, unused sections dropped, symbols stripped, and the GCC run-time
# (libgcc, libstdc++, winpthread) linked in, so that it imports system DLLs
# only.
add_compile_options(-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections)
# Function-local statics are first reached on the main thread, while the
# player starts and before the feeder thread exists: no guards needed.
add_compile_options(-fno-threadsafe-statics)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)
