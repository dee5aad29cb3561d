# Writes a C++ source holding a song image as a byte array, so that the
# programs carry the song with nothing but CMake at build time:
#   cmake -DIMAGE=song.zul -DOUTPUT=embedded_song.cpp -P EmbedSong.cmake
file(READ "${IMAGE}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${IMAGE} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line (CMake's expressions have no counted repeats).
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// The song image the programs carry, generated at build time from\n"
  "// songs/kelvatry.zul (built from songs/kelvatry.ksong). Do not edit.\n"
  "#include \"app/embedded_song.h\"\n\n"
  "namespace kel {\n\n"
  "const uint8_t kEmbeddedSong[] = {\n    ${bytes}\n};\n"
  "const size_t kEmbeddedSongSize = sizeof kEmbeddedSong;\n\n"
  "}  // namespace kel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
