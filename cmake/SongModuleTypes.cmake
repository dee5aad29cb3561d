# kelvatry_keep_song_module_types(TARGET SONG_IMAGE): TARGET keeps only the
# module types that the song image uses. It compiles its own copy of the
# module catalogue with those types (KELVATRY_MODULE_TYPES, a mask of type
# codes), which the link takes in place of the library's, so the other types'
# code is left out. Read from the image at configure time, and again whenever
# the image changes.
function(kelvatry_keep_song_module_types target image)
  # The header (13 bytes, module count at byte 4) and the module records (13
  # bytes each, type code first), as engine/song_image.h lays them out.
  file(READ ${image} hex LIMIT 3341 HEX)
  string(SUBSTRING "${hex}" 8 2 count)
  math(EXPR count "0x${count}")
  set(mask 0)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      math(EXPR at "2 * (13 + 13 * ${k})")
      string(SUBSTRING "${hex}" ${at} 2 type)
      math(EXPR type "0x${type}")
      # Codes beyond the mask's 32 bits are no module type (the song check says so).
      if(type LESS 32)
        math(EXPR mask "${mask} | (1 << ${type})" OUTPUT_FORMAT HEXADECIMAL)
      endif()
    endforeach()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${image})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/modules/module_catalog.cpp)
  target_compile_definitions(${target} PRIVATE KELVATRY_MODULE_TYPES=${mask})
  message(STATUS "${target}: module types of ${image}: mask ${mask}")
endfunction()
