# kelvatry.exe stays lean and starts on a plain Windows machine: no exceptions
# or RTTI, link-time optimisation, unused sections dropped, symbols stripped,
# and the GCC run-time (libgcc, libstdc++) linked in, so that it imports
# system DLLs only.
add_compile_options(-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections -fomit-frame-pointer)
# Function-local statics are first reached on the main thread, while the
# player starts and before the feeder thread exists: no guards needed.
add_compile_options(-fno-threadsafe-statics)
# Link-time optimisation for kelvatry.exe. The objects keep their plain code
# too (fat objects), since zul.exe links without it.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
add_compile_options(-ffat-lto-objects)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)
# The exactness flags (no contraction, SSE2 on 32-bit x86) come from
# cmake/Exactness.cmake, as in every build.

# kelvatry_player_link(TARGET): the player's own start-up (app/windows_start.cpp)
# instead of the C run-time's; no relocation table, since an executable always
# loads at its preferred base; no unwind tables, since nothing unwinds.
function(kelvatry_player_link target)
  target_link_options(${target} PRIVATE -nostartfiles -Wl,--disable-reloc-section,--disable-dynamicbase
    -Wl,--disable-auto-import -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/discard_unwind_tables.ld)
  # The size report: bytes per section and the shares of code, song and run-time.
  target_link_options(${target} PRIVATE -Wl,-Map=$<TARGET_FILE:${target}>.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/size_report.py $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map
    VERBATIM)
endfunction()
