// The engine with small test module types: sequencing, the graph, the pan law,
// the output stage, and blocks and rows that cross each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/block_renderer.h"
#include "engine/graph.h"
#include "engine/memory_ring.h"
#include "engine/offline_render.h"
#include "engine/sequencer.h"
#include "engine/song_loader.h"
#include "tests/support/song_builder.h"
#include "tests/support/test_modules.h"

namespace kel {
namespace {

using test::moduleLog;
using test::ModuleSpec;
using test::Pattern;
using test::repeatRow;
using test::SongBuilder;

// Type codes of the test catalog. In the expected values below, a tone holds its row byte times
// 100, an amp multiplies its input by its byte over 16, and a split gives its input on the right
// and the negated input on the left.
constexpr uint8_t kTone = 0, kAmp = 1, kSplit = 5;

// A one-byte-row module whose ModuleData block is its id (for the log).
ModuleSpec moduleOf(uint8_t type, uint8_t id, uint8_t initial, std::vector<Pattern> patterns = {}) {
    ModuleSpec m;
    m.type = type;
    m.fixedBytes = 1;
    m.initialRow = {initial};
    m.patterns = std::move(patterns);
    m.data = {id};
    return m;
}

// A pattern whose row r carries byte values[r].
Pattern rowsOf(std::vector<uint8_t> values) {
    Pattern p;
    for (uint8_t v : values) p.push_back({v});
    return p;
}

// Left comes first and the two samples lie side by side, so an array of frames can be handed over
// as one interleaved sample buffer.
struct Frame {
    int16_t left, right;
};

// Renders from the start of the song. At least one frame must be asked for, because the address of
// out[0] is taken.
std::vector<Frame> render(const std::vector<uint8_t>& image, uint64_t frames) {
    OfflineRender renderer(test::imageOf(image), test::testCatalog());
    std::vector<Frame> out(frames);
    renderer.render(&out[0].left, frames);
    return out;
}

class Engine : public ::testing::Test {
protected:
    // The module log is shared by all tests, so entries of an earlier one would upset the counts
    // and comparisons.
    void SetUp() override { moduleLog().clear(); }
    size_t countLog(const std::string& entry) { return std::count(moduleLog().begin(), moduleLog().end(), entry); }
};

TEST_F(Engine, RowsCrossBlocksAtExactFrames) {
    // RowFrames 4562 against blocks of 884: block 5 holds the first row start
    // after the song's start, 142 frames into the block.
    SongBuilder song;
    song.masterVolume = 65535;
    const int tone = song.addModule(moduleOf(kTone, 1, 0, {rowsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}));
    song.addRoute(tone, 0);
    song.addTrack(tone, {16});
    const std::vector<Frame> out = render(song.build(), 3 * 4562 + 10);

    // Master gain for volume 65535, computed through the same float and double steps as the
    // expected value needs. The levels go through convertSample with it, so the test does not rely
    // on the product being exactly 1.
    const float gain = static_cast<float>(65535 * static_cast<double>(static_cast<float>(1.0 / 65535)));
    for (int row = 0; row < 3; ++row) {
        // Row 1 has level 200 and covers frames 4562 to 9123. Checking the first and last frame of
        // each row catches a change that comes one frame early or late.
        const int16_t level = convertSample(static_cast<float>((row + 1) * 100), gain);
        EXPECT_EQ(out[row * 4562].left, level) << row;
        EXPECT_EQ(out[row * 4562 + 4561].right, level) << row;
    }
    // The renders before and after the row start inside block 5.
    const std::vector<std::string> expected = {"1:set:0", "1:set:1", "1:render:884", "1:render:884", "1:render:884",
                                               "1:render:884", "1:render:884", "1:render:142", "1:set:2", "1:render:742"};
    // Five blocks are 4420 frames, so the row at frame 4562 splits the sixth into 142 and 742. The
    // first entry is the initial row, set at loading. The log runs on past these ten entries, and
    // the size check keeps the range below inside it.
    ASSERT_GE(moduleLog().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(moduleLog().begin(), moduleLog().begin() + expected.size()), expected);
}

TEST_F(Engine, RowAndBlockCountersWrap) {
    SongBuilder song;
    const int tone = song.addModule(moduleOf(kTone, 1, 0, {rowsOf(std::vector<uint8_t>(16, 1))}));
    song.addRoute(tone, 0);
    song.addTrack(tone, {16});
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    PlayerState& player = renderer.player();
    // rowIndex names the row to be processed next, so fifteen calls from row 0 leave it at 15 and
    // the sixteenth wraps it.
    for (int row = 0; row < 15; ++row) processRow(player);
    EXPECT_EQ(player.rowIndex, 15);
    processRow(player);
    EXPECT_EQ(player.rowIndex, 0);  // one position of 16 rows, then row 0 again

    player.nextBlock = 0;
    // The ring has 88400 / 884 = 100 blocks, numbered 0 to 99, so the hundredth call goes back to
    // block 0.
    for (int block = 0; block < 99; ++block) renderBlock(player);
    EXPECT_EQ(player.nextBlock, 99);
    renderBlock(player);
    EXPECT_EQ(player.nextBlock, 0);
}

TEST_F(Engine, TwoTracksOnOneModuleSetLowerTrackFirstAndLaterEntryDecidesMute) {
    SongBuilder song;
    song.orderLength = 3;
    const int tone = song.addModule(moduleOf(kTone, 1, 0, {repeatRow({10}), repeatRow({20})}));
    song.addRoute(tone, 0);
    song.addTrack(tone, {16, 2, 17});   // position 1: mutes
    song.addTrack(tone, {17, 17, 2});   // position 1: plays, so unmutes; position 2: mutes after track 1's row
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    PlayerState& player = renderer.player();

    // Loading has already logged the module's initial row; clearing leaves only what the sequencer
    // sets.
    moduleLog().clear();
    processRow(player);
    EXPECT_EQ(moduleLog(), (std::vector<std::string>{"1:set:10", "1:set:20"}));
    // A position lasts 16 rows, so rows 16 and 32 open positions 1 and 2. Setting the index jumps
    // there without processing the rows between.
    player.rowIndex = 16;
    processRow(player);
    EXPECT_FALSE(player.moduleFlags[0] & ModuleFlags::Muted);
    player.rowIndex = 32;
    processRow(player);
    EXPECT_TRUE(player.moduleFlags[0] & ModuleFlags::Muted);
    EXPECT_EQ(moduleLog().back(), "1:set:20");  // the row of track 1 was applied before the mute
}

TEST_F(Engine, OrderEntriesOtherThanTwoAndPatternsLeaveTheModuleAlone) {
    SongBuilder song;
    song.orderLength = 4;
    const int tone = song.addModule(moduleOf(kTone, 1, 7, {repeatRow({30})}));
    const int plain = song.addModule(moduleOf(kTone, 2, 9));  // no patterns
    song.addRoute(tone, 0);
    song.addRoute(plain, 0);
    song.addTrack(tone, {2, 0, 3, 15});
    song.addTrack(plain, {16, 200, 1, 2});
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    PlayerState& player = renderer.player();
    moduleLog().clear();
    // These 48 rows cover positions 0 to 2; row 48 opens position 3 and is left for the single
    // call further down.
    for (int row = 0; row < 48; ++row) processRow(player);
    // Entry 2 mutes; 0, 3 and 15 keep it muted; nothing is ever set, and
    // pattern entries on a module without patterns do nothing.
    EXPECT_TRUE(player.moduleFlags[0] & ModuleFlags::Muted);
    EXPECT_FALSE(player.moduleFlags[1] & ModuleFlags::Muted);
    EXPECT_TRUE(moduleLog().empty());
    processRow(player);  // position 3: entry 2 on the module without patterns
    EXPECT_TRUE(player.moduleFlags[1] & ModuleFlags::Muted);
}

TEST_F(Engine, SequencerGathersColumnBytesOfThePattern) {
    // n = 16, P = 4, pattern 3 (entry 19), line 5: bytes n + c * 64 + 53.
    SongBuilder song;
    ModuleSpec m = moduleOf(kTone, 1, 0);
    m.fixedBytes = 16;
    m.initialRow = std::vector<uint8_t>(16, 0);
    for (int p = 0; p < 4; ++p) {
        Pattern pattern;
        for (int r = 0; r < 16; ++r) {
            test::Row row;
            // Each byte tells where it came from: pattern, row and the column modulo 4. Pattern 3,
            // row 5, column 2 gives 192 + 20 + 2 = 214. The largest value, 192 + 60 + 3 = 255,
            // still fits a byte.
            for (int c = 0; c < 16; ++c) row.push_back(static_cast<uint8_t>(p * 64 + r * 4 + c % 4));
            pattern.push_back(row);
        }
        m.patterns.push_back(pattern);
    }
    const int tone = song.addModule(m);
    song.addRoute(tone, 0);
    song.addTrack(tone, {19});
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    PlayerState& player = renderer.player();
    const uint8_t* block = bytes.data() + player.image.module(0).patternDataOffset;
    player.rowIndex = 5;
    processRow(player);
    for (int c = 0; c < 16; ++c) {
        // After the first 16 bytes each column takes 64 bytes, 4 patterns of 16 rows, so row 5 of
        // pattern 3 lies at 3 * 16 + 5 = 53 within its column.
        EXPECT_EQ(player.rowScratch[c], block[16 + c * 64 + 53]) << c;
        // The first check ties the sequencer to the stored layout and this one to the values put
        // in, so an error shared by builder and sequencer does not pass unseen.
        EXPECT_EQ(player.rowScratch[c], 3 * 64 + 5 * 4 + c % 4) << c;
    }
}

// One tone of level 10 (mix value 1000) routed to the master with each pan.
TEST_F(Engine, PanLawKeepsTheNearSideAtFullGain) {
    struct Case {
        uint16_t pan;
        double left, right;  // coefficients on the mix value
    } cases[] = {{16384, 1, 1}, {0, 1, 0}, {32768, 0, 1}, {8192, 1, 0.5}, {49152, -1, 1}, {65535, 2 - 65535 / 16384.0, 1}};
    // The cases follow left = min(1, 2 - pan / 16384) and right = min(1, pan / 16384). The middle,
    // 16384, leaves both sides at full gain. Beyond 32768 the left coefficient turns negative:
    // 49152 gives 2 - 3 = -1, the left side with its sign reversed.
    for (const Case& c : cases) {
        SongBuilder song;
        const int tone = song.addModule(moduleOf(kTone, 1, 10));
        song.addRoute(tone, 0, 16384, c.pan);
        const std::vector<Frame> out = render(song.build(), 4);
        const float gain = static_cast<float>(65535 * static_cast<double>(static_cast<float>(1.0 / 65535)));
        EXPECT_EQ(out[3].left, convertSample(static_cast<float>(1000 * c.left), gain)) << c.pan;
        EXPECT_EQ(out[3].right, convertSample(static_cast<float>(1000 * c.right), gain)) << c.pan;
    }
}

TEST_F(Engine, SameSourceRoutedTwiceReachesBothSidesWithItsGains) {
    SongBuilder song;
    song.masterVolume = 65535;
    const int tone = song.addModule(moduleOf(kTone, 1, 10));
    song.addRoute(tone, 0, 16384, 0);      // left only, unity
    song.addRoute(tone, 0, 8192, 32768);   // right only, half
    const std::vector<Frame> out = render(song.build(), 2);
    EXPECT_EQ(out[1].left, 1000);
    EXPECT_EQ(out[1].right, 500);
    // Whole blocks are rendered even when two frames are asked for, hence 884 in the entry.
    EXPECT_EQ(countLog("1:render:884"), 1u);  // the one block renders the tone once for both routes
}

TEST_F(Engine, SilenceAndMutingPropagateThroughEffects) {
    SongBuilder song;
    song.orderLength = 2;
    const int tone = song.addModule(moduleOf(kTone, 1, 10, {repeatRow({10})}));
    const int fed = song.addModule(moduleOf(kAmp, 2, 16));      // fed by the tone
    const int orphan = song.addModule(moduleOf(kAmp, 3, 16));   // no inputs
    const int zeroGain = song.addModule(moduleOf(kAmp, 4, 16)); // fed at gain 0
    song.addRoute(tone, fed);
    song.addRoute(tone, zeroGain, 0);
    song.addRoute(fed, 0);
    song.addRoute(orphan, 0);
    song.addRoute(zeroGain, 0);
    song.addTrack(tone, {0, 2});
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    PlayerState& player = renderer.player();
    // Room for a full block of sample pairs, right before left, although only ten frames are mixed
    // here.
    std::vector<float> mix(2 * 884);

    moduleLog().clear();
    mixMaster(player, mix.data(), 10);
    // Module numbers start at 1, since 0 as a route target means the master. The player's arrays
    // start at 0, hence the - 1.
    EXPECT_FALSE(player.moduleFlags[fed - 1] & ModuleFlags::Silent);
    EXPECT_TRUE(player.moduleFlags[orphan - 1] & ModuleFlags::Silent);
    EXPECT_FALSE(player.moduleFlags[zeroGain - 1] & ModuleFlags::Silent);  // gain 0 still counts as an input
    // Silence depends on whether an input is there, not on its level, so the amp fed at gain 0 is
    // rendered while the one without inputs is skipped.
    EXPECT_EQ(countLog("4:render:10"), 1u);
    EXPECT_EQ(countLog("3:render:10"), 0u);
    // Index 1 is the left sample of frame 0: the tone's 1000 through an amp at 16 / 16. The other
    // two amps add nothing.
    EXPECT_EQ(mix[1], 1000.0f);

    // Muted at position 1: the tone and everything it feeds fall silent and
    // are not rendered; the muted module keeps its buffer and Silent bit.
    player.rowIndex = 16;
    processRow(player);
    // A marker that would vanish if the muted module were rendered or its buffer cleared.
    player.monoBuffers[tone - 1][0] = 123.0f;
    moduleLog().clear();
    mixMaster(player, mix.data(), 10);
    EXPECT_TRUE(moduleLog().empty());
    EXPECT_TRUE(player.moduleFlags[fed - 1] & ModuleFlags::Silent);
    EXPECT_FALSE(player.moduleFlags[tone - 1] & ModuleFlags::Silent);
    EXPECT_EQ(player.monoBuffers[tone - 1][0], 123.0f);
    // The first call left 1000 in this buffer, so the zeros show that a silent mix is written out
    // and does not leave old samples standing.
    EXPECT_EQ(mix[0], 0.0f);
    EXPECT_EQ(mix[1], 0.0f);
}

TEST_F(Engine, StereoModuleKeepsItsInputInTheMonoBuffer) {
    SongBuilder song;
    song.masterVolume = 65535;
    const int tone = song.addModule(moduleOf(kTone, 1, 10));
    const int split = song.addModule(moduleOf(kSplit, 2, 0));
    const int amp = song.addModule(moduleOf(kAmp, 3, 32));   // fed from the stereo module: gets its mono input
    const int source2 = song.addModule(moduleOf(kTone, 4, 5));
    song.addRoute(tone, split, 16384);
    song.addRoute(split, amp, 16384);
    song.addRoute(split, 0, 16384, 16384);
    song.addRoute(amp, 0, 16384, 0);
    song.addRoute(source2, tone);  // routes into a source are ignored
    const std::vector<Frame> out = render(song.build(), 3);
    // Channel 0 (right) = input, channel 1 (left) = -input, plus the amp's 2 x input on the left.
    EXPECT_EQ(out[2].right, 1000);
    // The amp doubles the 1000 it finds in the mono buffer and plays on the left only. Had it read
    // the negated channel instead, the left side would come to -1000 - 2000 = -3000.
    EXPECT_EQ(out[2].left, -1000 + 2000);
    EXPECT_EQ(countLog("4:render:3"), 0u);
}

TEST_F(Engine, OutputStageRoundsHalfToEvenAndSaturates) {
    struct Case {
        float mix;
        int16_t out;
    } cases[] = {{40000.0f, 32760}, {-40000.0f, -32760}, {32761.0f, 32760}, {1e12f, 32760}, {-1e30f, -32760},
                 {0.5f, 0}, {1.5f, 2}, {-1.5f, -2}, {2.5f, 2}, {-2.5f, -2}, {32760.0f, 32760}, {-0.49f, 0}};
    // Samples are limited to 32760 on both sides, short of the 16-bit range, so 32761 is already
    // cut. Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 0.5 gives 0.
    for (const Case& c : cases) EXPECT_EQ(convertSample(c.mix, 1.0f), c.out) << c.mix;
}

// The frame converter does to each sample what convertSample does, whatever
// the value, and packs left before right.
TEST_F(Engine, FrameConversionConvertsEverySampleAsConvertSample) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values{0.0f, -0.0f, 0.5f, 1.5f, -2.5f, 32759.5f, 32760.0f, 32760.5f, -32760.5f, 1e-40f,
                                    1e30f, -1e30f, inf, -inf, nan, 12345.678f, -0.49f, 3e9f};
    // Infinity times gain 0 is NaN, so the last gain also produces NaN from values that were not
    // NaN before.
    for (const float gain : {1.0f, 0.5677f, 2.0f, 0.0f}) {
        std::vector<float> mix;
        // Pairs every value with every value, 18 * 18 = 324 frames, so an extreme sample on one
        // side is seen next to each kind of sample on the other and must not disturb it.
        for (const float right : values)
            for (const float left : values) mix.insert(mix.end(), {right, left});
        const auto frames = static_cast<int32_t>(mix.size() / 2);
        std::vector<uint8_t> pcm(4 * mix.size() / 2);
        convertFrames(mix.data(), gain, pcm.data(), frames);
        for (int32_t j = 0; j < frames; ++j) {
            // Two bytes put together give 0 to 65535, so the expected sample is made unsigned as
            // well: -2 becomes 65534. Taking it from convertSample leaves the result for NaN open,
            // as long as both functions agree.
            const auto left = static_cast<uint16_t>(convertSample(mix[2 * j + 1], gain));
            const auto right = static_cast<uint16_t>(convertSample(mix[2 * j], gain));
            const uint8_t* frame = pcm.data() + 4 * j;
            EXPECT_EQ(frame[0] | frame[1] << 8, left) << mix[2 * j + 1] << " x " << gain;
            EXPECT_EQ(frame[2] | frame[3] << 8, right) << mix[2 * j] << " x " << gain;
        }
    }
}

TEST_F(Engine, FramesPackLeftThenRightLittleEndian) {
    for (uint16_t pan : {uint16_t{0}, uint16_t{32768}}) {
        SongBuilder song;
        song.masterVolume = 65535;
        const int tone = song.addModule(moduleOf(kTone, 1, 10));
        song.addRoute(tone, 0, 16384, pan);
        const std::vector<uint8_t> bytes = song.build();
        OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
        PlayerState& player = renderer.player();
        // Puts a plain memory ring in place of the renderer's own, so the raw bytes of the block
        // can be read. It takes four bytes per frame and must stay alive while player.ring refers
        // to it.
        MemoryRing ring(static_cast<uint32_t>(player.ringFrames) * 4);
        player.ring = ring.access();
        renderBlock(player);
        const uint8_t* frame = ring.data();
        // The level 1000 is 0x03E8, stored low byte first as E8 03. Pan 0 fills the first two
        // bytes, the left sample, and pan 32768 the last two.
        const std::vector<uint8_t> expected =
            pan == 0 ? std::vector<uint8_t>{0xE8, 0x03, 0, 0} : std::vector<uint8_t>{0, 0, 0xE8, 0x03};
        EXPECT_EQ(std::vector<uint8_t>(frame, frame + 4), expected) << pan;
        // One block must take exactly one lock, not one for each part or frame.
        EXPECT_EQ(ring.lockCount(), 1u);
    }
}

TEST_F(Engine, RenderIsAPureFunctionOfImageAndFrames) {
    SongBuilder song;
    song.orderLength = 2;
    const int tone = song.addModule(moduleOf(kTone, 1, 3, {rowsOf({1, 50, 3, 90, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}));
    const int amp = song.addModule(moduleOf(kAmp, 2, 24));
    song.addRoute(tone, amp, 20000);
    song.addRoute(amp, 0, 9000, 5000);
    song.addRoute(tone, 0, 3000, 40000);
    song.addTrack(tone, {16, 2});
    const std::vector<uint8_t> bytes = song.build();
    // Two positions of 16 rows take 145984 frames; the 777 beyond them already belong to the
    // second pass.
    const uint64_t frames = 2 * 16 * 4562 + 777;  // beyond the loop
    const std::vector<Frame> once = render(bytes, frames);

    // Same bytes whatever the sizes in which the frames are asked for.
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    std::vector<Frame> pieces(frames);
    uint64_t done = 0;
    // The sizes run 1, 4, 13, 40, 121, 364, 1093 and on, so requests begin and end inside blocks
    // and later span several of them. The last is cut to what remains.
    for (uint64_t size = 1; done < frames; size = size * 3 + 1) {
        const uint64_t take = std::min(size, frames - done);
        renderer.render(&pieces[done].left, take);
        done += take;
    }
    EXPECT_TRUE(std::equal(once.begin(), once.end(), pieces.begin(),
                           [](Frame a, Frame b) { return a.left == b.left && a.right == b.right; }));
    // The song loops: the second loop repeats the first here (the test modules keep no history).
    EXPECT_EQ(once[5].left, once[2 * 16 * 4562 + 5].left);
}

TEST_F(Engine, SignatureBytesAreNotRead) {
    SongBuilder song;
    const int tone = song.addModule(moduleOf(kTone, 1, 10));
    song.addRoute(tone, 0);
    std::vector<uint8_t> a = song.build();
    std::vector<uint8_t> b = a;
    // Only bytes 0 and 3 at the head of the image differ, so any difference in the sound would
    // come from reading them.
    b[0] = 'X';
    b[3] = 0;
    const std::vector<Frame> ra = render(a, 100), rb = render(b, 100);
    EXPECT_EQ(ra[99].left, rb[99].left);
    // Two silent renders would also be equal, so the level itself is checked: 10 * 100 through the
    // master gain.
    EXPECT_EQ(ra[99].left, convertSample(1000.0f, static_cast<float>(65535 * static_cast<double>(static_cast<float>(1.0 / 65535)))));
}

TEST(Factory, RejectsCodesBeyondTheModuleTypes) {
    // Refusal has to hold from 8 up to 255, the largest code a byte can carry.
    for (int code : {8, 9, 200, 255}) EXPECT_EQ(createModule(standardCatalog(), static_cast<uint8_t>(code)), nullptr);
    Module* generator = createModule(standardCatalog(), 0);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->type, 0);
    // A new module has no data block yet. It goes back through destroyModule with the catalog that
    // made it, because the catalog entry supplies both create and destroy.
    EXPECT_EQ(generator->data, nullptr);
    destroyModule(standardCatalog(), generator);
}

TEST(Loader, DerivesTimingAndMasterGain) {
    SongBuilder song;
    song.tempo = 580;
    song.masterVolume = 37206;
    const int tone = song.addModule(moduleOf(kTone, 1, 0));
    song.addRoute(tone, 0);
    const std::vector<uint8_t> bytes = song.build();
    OfflineRender renderer(test::imageOf(bytes), test::testCatalog());
    const PlayerState& player = renderer.player();
    EXPECT_EQ(player.BlockFrames, 884);
    EXPECT_EQ(player.ringFrames, 88400);
    // A tempo of 580 gives 44100 * 60 / 580 = 4562.07 frames for a row, kept as a whole number.
    EXPECT_EQ(player.RowFrames, 4562);
    // 37206 / 65535, compared exactly: a gain that differs in its last bit could round some
    // samples differently.
    EXPECT_EQ(player.masterGain, 0.5677271485328674f);
    EXPECT_EQ(player.inverseSampleRate, static_cast<float>(1.0 / 44100));

    // No song is needed for this part: the sample rate alone settles the block and the ring, which
    // again is 100 blocks, 100 * 960.
    PlayerState at48k;
    at48k.sampleRate = 48000;
    deriveFrameCounts(at48k);
    EXPECT_EQ(at48k.BlockFrames, 960);
    EXPECT_EQ(at48k.ringFrames, 96000);
}

}  // namespace
}  // namespace kel
