// Feeds arbitrary text to the song source builder. Whatever builds must dump
// to source that builds to the same bytes; nothing may crash or misbehave.
// The builder makes images of at most 64 KiB here (the seeds' are far
// smaller): a few words ask for the largest image, 256 MiB, whose building,
// dump and rebuilding took 10 s under the sanitizers and go through the same
// code as a small one's; a 1 MiB order table took 2 s.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/song_image.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/song_source_parser.h"
#include "tools/song_format/song_source_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kMaxImageBytes = 64 << 10;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zul::looksLikeSongSource(text);
    const zul::BuiltSong built = zul::buildSongSource(text, kMaxImageBytes);
    if (built.error) return 0;
    const std::string dumped = zul::writeSongSource(kel::SongImage{built.image.data(), built.image.size()});
    // The dump may count shared bytes once per block: it is built with the usual bound.
    const zul::BuiltSong again = zul::buildSongSource(dumped);
    if (again.error || again.image != built.image) std::abort();
    return 0;
}
