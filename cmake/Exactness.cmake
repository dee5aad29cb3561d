# The synthesiser is exact to the bit: no fused multiply-adds, no fast-math,
# and SSE2 double arithmetic wherever a 32-bit x86 target is built (the x87
# unit would round differently). WebAssembly's doubles are IEEE doubles
# already (emscripten calls its target x86 but takes no SSE flags).
add_compile_options(-ffp-contract=off -fno-fast-math)
if(NOT EMSCRIPTEN AND (CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR
   (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 4)))
  add_compile_options(-msse2 -mfpmath=sse)
endif()
