// A Generator inside a song: loaded, sequenced and mixed by the engine, its
// frames must be the module's own output scaled by the master gain.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/embedded_song.h"
#include "engine/block_renderer.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "tests/modules/generator/generator_fixture.h"
#include "tests/support/song_builder.h"

namespace kel::test {
namespace {

// Sixteen rows: a filtered sawtooth and square with a chord, envelopes on
// level and cutoff, then a slide from note 50 to note 58.
Pattern songPattern() {
    Pattern pattern(16, Row(18, 255));
    pattern[0] = {3, 0, 127, 2, 127, 170, 200, 127, 30, 90, 12, 40, 0x11, 127, 74, 0, 81, 0};
    pattern[8][14] = 50;
    pattern[8][15] = 1;
    pattern[9][14] = 58;
    pattern[12][3] = 0x0A;  // oscillator 2 subtracts from here on
    return pattern;
}

Row initialRow() {
    Row row(18, 0);
    row[1] = row[2] = row[4] = row[7] = row[12] = row[13] = 127;
    row[14] = 74;  // ignored: the first row starts no note
    return row;
}

using GeneratorSong = GeneratorTest;

TEST_F(GeneratorSong, OfflineRenderPlaysTheModuleExactly) {
    SongBuilder song;
    ModuleSpec generatorModule;
    generatorModule.type = 0;
    generatorModule.voiceCount = 2;
    generatorModule.fixedBytes = 14;
    generatorModule.bytesPerVoice = 2;
    generatorModule.initialRow = initialRow();
    generatorModule.patterns = {songPattern()};
    generatorModule.data = moduleOneData();
    const int generator = song.addModule(generatorModule);
    song.addRoute(generator, 0);
    song.addTrack(generator, {16});
    const std::vector<uint8_t> bytes = song.build();
    ASSERT_EQ(checkSong(imageOf(bytes)).text, "");

    OfflineRender renderer(imageOf(bytes));
    ASSERT_EQ(renderer.player().RowFrames, kRowFrames);
    std::vector<int16_t> pcm(2 * 16 * kRowFrames);
    renderer.render(pcm.data(), 16 * kRowFrames);

    start(moduleOneData(), initialRow(), 2);
    const float gain = renderer.player().masterGain;
    int loud = 0;
    for (int r = 0; r < 16; ++r) {
        set(songPattern()[r]);
        const std::vector<float> out = render(kRowFrames);
        for (int n = 0; n < kRowFrames; ++n) {
            const int16_t expected = convertSample(out[n], gain);
            const size_t frame = static_cast<size_t>(r) * kRowFrames + n;
            ASSERT_EQ(pcm[2 * frame], expected) << "row " << r << " frame " << n;
            ASSERT_EQ(pcm[2 * frame + 1], expected) << "row " << r << " frame " << n;
            if (std::abs(expected) > 1000) ++loud;
        }
    }
    EXPECT_GT(loud, 16 * kRowFrames / 4);
}

TEST_F(GeneratorSong, EmbeddedSongIsHeard) {
    OfflineRender renderer(embeddedSong());
    std::vector<int16_t> pcm(2 * 44100);
    renderer.render(pcm.data(), 44100);
    int loud = 0;
    for (int16_t v : pcm) loud += std::abs(v) > 1000;
    EXPECT_GT(loud, 1000);
}

}  // namespace
}  // namespace kel::test
