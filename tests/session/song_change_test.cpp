// An edit keeps the song's states up to the first order position whose rows
// it changes: a table of edits of a small song, then an edit late in the
// embedded song heard from a listener's row after it, exactly as the edited
// song renders there.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "tools/session/song_change.h"
#include "tools/session/song_cursor.h"
#include "tools/song_format/song_source_builder.h"

namespace zul {
namespace {

// A pattern of the tone: a note on its first row, then nothing.
std::string pattern(const char* name, const char* note) {
    std::string text = std::string("  pattern ") + name + "\n     0: " + note + "\n";
    for (int row = 1; row < 16; ++row) text += "    " + std::to_string(row) + ": .\n";
    return text;
}

const std::string kSong = std::string(R"(tempo 580
volume 32768
module tone Generator
  envelope 0 rows 8 bipolar 0 points 0:127 127:20
  initial 19 0 127 0 127 127 160 127 0 127 0 0 127 127 0 0
  columns note
)") + pattern("a", "A-3") + pattern("b", "C-4") + pattern("c", "A-3") + R"(module echo Delay
  initial 0 2 114 0
route tone -> echo gain 8000
route tone -> master gain 4000 pan -1.0
route echo -> master gain 4000 pan 1.0
track t1 tone
order
0: a
1: b
2: .
3: x
4: b
5: a
)";

std::vector<uint8_t> build(const std::string& text) {
    const BuiltSong built = buildSongSource(text);
    EXPECT_FALSE(built.error) << (built.error ? built.error->message : "");
    return built.image;
}

std::string edited(const std::string& from, const std::string& to) {
    std::string text = kSong;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(SongChange, FirstPositionAnEditChanges) {
    const struct {
        const char* what;
        std::string text;
        uint32_t expected;
    } cases[] = {
        {"nothing", kSong, 6},
        {"the master mix", edited("volume 32768", "volume 100"), 6},
        {"a master route's gain and pan", edited("gain 4000 pan -1.0", "gain 9 pan 0.5"), 6},
        {"a route into a module", edited("gain 8000", "gain 8001"), 0},
        {"the tempo", edited("tempo 580", "tempo 581"), 0},
        {"an envelope", edited("127:20", "127:21"), 0},
        {"an initial row", edited("initial 0 2 114 0", "initial 0 2 115 0"), 0},
        {"a pattern first played at 1", edited("     0: C-4", "     0: D-4"), 1},
        {"a pattern for another of the same rows", edited("\n5: a", "\n5: c"), 6},
        {"nothing for nothing", edited("\n2: .", "\n2: =1"), 6},
        {"a mute for nothing", edited("\n3: x", "\n3: ."), 3},
        {"a pattern for another", edited("\n4: b", "\n4: a"), 4},
        {"a shorter song", edited("\n5: a\n", "\n"), 4},
        {"a longer song", kSong + "6: b\n", 5},
    };
    const std::vector<uint8_t> before = build(kSong);
    for (const auto& c : cases) {
        const std::vector<uint8_t> after = build(c.text);
        EXPECT_EQ(firstChangedPosition(kel::SongImage{before.data(), before.size()}, kel::SongImage{after.data(), after.size()}),
                  c.expected)
            << c.what;
    }
}

// The first pattern row of position `position` on track 0, byte `column`.
size_t patternByteAt(const kel::SongImage& image, int track, int position, uint32_t column) {
    const uint8_t entry = image.orderEntry(track, position);
    const kel::ModuleRecord module = image.module(image.trackModule(track) - 1);
    return module.patternDataOffset + kel::SongImage::patternByteOffset(module.rowLength(), module.patternCount, column,
                                                                        entry - kel::kFirstPatternEntry, 0);
}

// The listener is at position 180, row 5; the edit changes a note in the
// pattern that the lead's track plays at 170. The states before its first
// position carry over; the stream from the listener's row equals the edited
// song's own render there.
TEST(SongChange, ReloadPlaysTheEditedSongFromTheListenersRow) {
    const kel::SongImage song = kel::embeddedSong();
    const std::vector<uint8_t> before(song.bytes, song.bytes + song.size);
    const kel::SongImage oldImage{before.data(), before.size()};
    kel::OfflineRender probe(oldImage);
    const int32_t rowFrames = probe.player().RowFrames;
    const uint64_t listener = (180 * 16 + 5) * static_cast<uint64_t>(rowFrames);
    auto oldCache = std::make_shared<SnapshotCache>(oldImage.header());
    SongCursor playing(oldImage, 1, {}, oldCache);
    playing.seek(listener);

    int track = 0;
    while (!kel::isPatternEntry(oldImage.orderEntry(track, 170))) ++track;
    std::vector<uint8_t> after = before;
    after[patternByteAt(oldImage, track, 170, 14)] ^= 1;  // the note of its first row
    const kel::SongImage newImage{after.data(), after.size()};
    const uint32_t changed = firstChangedPosition(oldImage, newImage);
    ASSERT_GT(changed, 0u);
    ASSERT_LE(changed, 170u);

    auto newCache = std::make_shared<SnapshotCache>(newImage.header());
    newCache->adopt(*oldCache, newCache->pointOf(changed));
    EXPECT_TRUE(newCache->has(newCache->pointOf(changed))) << "the edit's position keeps its state";
    SongCursor reloaded(newImage, 1, {}, newCache);
    reloaded.seek(listener);
    std::vector<int16_t> heard(2 * 30000);
    reloaded.render(heard.data(), 30000);

    kel::OfflineRender whole(newImage);
    whole.skip(listener);
    std::vector<int16_t> expected(2 * 30000);
    whole.render(expected.data(), 30000);
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace zul
