# kelvatry.exe stays lean and starts on a plain Windows machine: no exceptions
# or RTTI, unused sections dropped, symbols stripped, and the GCC run-time
# (libgcc, libstdc++, winpthread) linked in, so that it imports system DLLs
# only.
add_compile_options(-fno-exceptions -fno-rtti -ffunction-sections -fdata-sections)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)
