// Feeds arbitrary text to the song source builder. Whatever builds must dump
// to source that builds to the same bytes; nothing may crash or misbehave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/song_image.h"
#include "tools/zul/song_source_builder.h"
#include "tools/zul/song_source_parser.h"
#include "tools/zul/song_source_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zul::looksLikeSongSource(text);
    const zul::BuiltSong built = zul::buildSongSource(text);
    if (built.error) return 0;
    const std::string dumped = zul::writeSongSource(kel::SongImage{built.image.data(), built.image.size()});
    const zul::BuiltSong again = zul::buildSongSource(dumped);
    if (again.error || again.image != built.image) std::abort();
    return 0;
}
