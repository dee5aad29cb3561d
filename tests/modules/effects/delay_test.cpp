// The Delay's line: lengths in rows and frames, feedback, the write-then-read
// order and length changes that keep the line.
#include "modules/effects/delay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/module_host.h"

namespace kel {
namespace {

using test::ModuleHost;
using test::impulse;

// Feedback bytes stand for (byte - 64) / 64, so 96 is 0.5 and 0 is -1.
constexpr uint8_t kNoFeedback = 64, kHalf = 96, kFull = 128, kMinusOne = 0;

class DelayTest : public ::testing::Test {
protected:
    // The second argument is the row length in frames. The line holds 16 rows, so 640 cells here.
    ModuleHost delay{kDelayKind, 40};  // short rows keep the lines small

    // Frames at which the output is not zero, with their values.
    static std::vector<std::pair<size_t, float>> echoes(const std::vector<float>& out) {
        std::vector<std::pair<size_t, float>> found;
        for (size_t n = 0; n < out.size(); ++n)
            if (out[n] != 0.0f) found.push_back({n, out[n]});
        return found;
    }
};

// Each frame writes the input plus feedback times the cell at readPos into the cell just before
// readPos, then outputs the cell at readPos and steps on. With L = 5 the impulse goes into cell 4
// and is read at frame 4, one frame less than the length. Rendering in calls of 3 frames makes the
// echoes cross call boundaries.
TEST_F(DelayTest, ImpulseComesBackEveryLengthMinusOneFrames) {
    EXPECT_EQ(delay.flags(), 0);
    delay.start({0, 20, kHalf, 0});  // L = 5, feedback 0.5
    const std::vector<std::pair<size_t, float>> expected = {{4, 1.0f}, {8, 0.5f}, {12, 0.25f}, {16, 0.125f}};
    EXPECT_EQ(echoes(delay.render(impulse(18), 3)), expected);
}

// Bytes below 16 mean byte + 1 rows; from 16 on they mean byte - 15 frames. So 2 is three rows of
// 40 frames and 254 is 239 frames.
TEST_F(DelayTest, LengthBytesSelectRowsOrFrames) {
    struct Case {
        uint8_t lengthByte;
        size_t firstEcho;
    } cases[] = {
        {0, 40 - 1},       // one row
        {2, 3 * 40 - 1},   // three rows
        {15, 16 * 40 - 1}, // the whole line
        {17, 1},           // L = 2: one frame
        {254, 238},        // L = 239
    };
    for (const Case& c : cases) {
        // Starting again has to empty the line, or echoes of the previous case would appear beside
        // the single expected one.
        delay.start({0, c.lengthByte, kNoFeedback, 0});
        const std::vector<std::pair<size_t, float>> expected = {{c.firstEcho, 1.0f}};
        EXPECT_EQ(echoes(delay.render(impulse(700), 100)), expected) << int(c.lengthByte);
    }
}

// At L = 1 the cell before readPos is readPos itself, so the value just written comes out at once.
// Output is then input plus feedback times the last output: 8, 4, 2, and 2 + 0.5 * 2 = 3.
TEST_F(DelayTest, LengthOneIsAOnePoleFilter) {
    delay.start({0, 16, kNoFeedback, 0});
    const std::vector<float> input = {1.0f, -2.0f, 3.5f, 0.0f, 7.0f};
    EXPECT_EQ(delay.render(input), input);
    delay.start({0, 16, kHalf, 0});
    EXPECT_EQ(delay.render({8.0f, 0.0f, 0.0f, 2.0f}), (std::vector<float>{8.0f, 4.0f, 2.0f, 3.0f}));
}

// Gains of 1 and -1 are exact in floating point, so a thousand passes may not drift at all. With L
// = 3 an echo falls on each second frame, the first one positive in both cases.
TEST_F(DelayTest, FeedbackOfOneRepeatsForeverAndMinusOneAlternates) {
    delay.start({0, 18, kFull, 0});  // L = 3
    std::vector<float> out = delay.render(impulse(2001));
    for (size_t n = 2; n < out.size(); n += 2) ASSERT_EQ(out[n], 1.0f) << n;
    delay.start({0, 18, kMinusOne, 0});
    out = delay.render(impulse(2001));
    for (size_t n = 2; n < out.size(); n += 2) ASSERT_EQ(out[n], (n / 2) % 2 ? 1.0f : -1.0f) << n;
}

// After 17 frames at L = 10 readPos lies beyond the new length of 4. That cell is still read once,
// giving 9, and reading then wraps to cell 0. The 100 written meanwhile lands in cell (7 + 3) % 4
// = 2, so it comes out on the fourth frame, after 12 and 13.
TEST_F(DelayTest, ShorterLengthReadsTheOldCellOnceThenWraps) {
    delay.start({0, 25, kNoFeedback, 0});  // L = 10
    std::vector<float> first(17);
    for (size_t n = 0; n < first.size(); ++n) first[n] = 1.0f + n;
    delay.render(first);  // readPos is now 7; cell 7 holds 9, cell 0 holds 12, cell 1 holds 13
    delay.set({0, 19, 0xFF, 0});  // L = 4
    EXPECT_EQ(delay.render({100, 200, 300, 400, 500, 600, 700, 800}),
              (std::vector<float>{9, 12, 13, 100, 200, 300, 400, 500}));
}

// The old cells 1 and 2 give 3 and 4, then cells 3 to 5 give the zeros left by the reset, and 10,
// written to cell 0, follows after the wrap.
TEST_F(DelayTest, LongerLengthBringsInWhatTheNewCellsHold) {
    delay.start({0, 18, kNoFeedback, 0});  // L = 3
    delay.render({1, 2, 3, 4});            // readPos 1
    delay.set({0, 21, 0xFF, 0});           // L = 6: cells 3 to 5 were never written since reset
    EXPECT_EQ(delay.render({10, 20, 30, 40, 50, 60, 70}), (std::vector<float>{3, 4, 0, 0, 0, 10, 20}));
}

TEST_F(DelayTest, CallSizesAndBytesZeroAndThreeDoNotChangeTheOutput) {
    std::vector<float> input(500);
    // Since 37 and 101 share no factor, values repeat only after 101 frames, so an output shifted
    // by a few frames cannot match by chance.
    for (size_t n = 0; n < input.size(); ++n) input[n] = static_cast<float>((n * 37) % 101) - 50.0f;
    delay.start({0, 40, 110, 0});
    const std::vector<float> whole = delay.render(input, 500);
    delay.start({77, 40, 110, 250});
    EXPECT_EQ(delay.render(input, 7), whole);
    // Length and feedback are kept by 0xFF. The reset must clear the line but leave those two
    // fields, or the third rendering would differ.
    delay.set({1, 0xFF, 0xFF, 2});
    delay.reset();
    EXPECT_EQ(delay.render(input, 1), whole);
}

// The starting state acts like a length of one frame without feedback, so the input comes out
// without delay.
TEST_F(DelayTest, UnsetLengthAndFeedbackPassTheInputThrough) {
    ModuleHost fresh{kDelayKind, 40};
    fresh.start({0xFF, 0xFF, 0xFF, 0xFF});
    const std::vector<float> input = {1.0f, -2.0f, 3.5f};
    EXPECT_EQ(fresh.render(input), input);
}

// The line takes 16 * 4562 = 72992 samples. Byte 2 selects 3 * 4562 = 13686 frames, so echoes fall
// at 13685 and 27370, and byte 114 gives 50 / 64 = 0.78125.
TEST(DelaySong, ThreeRowEchoOfTheEmbeddedSong) {
    ModuleHost delay{kDelayKind, 4562};
    EXPECT_EQ(kDelayKind.memoryBytes(nullptr, 4562), 72992u * sizeof(float));
    EXPECT_EQ(kDelayKind.rowBytesRead(1), 3u);
    delay.start({0, 2, 114, 127});  // L = 13686, feedback 0.78125
    const std::vector<float> out = delay.render(impulse(2 * 13685 + 1));
    EXPECT_EQ(out[13685], 1.0f);
    EXPECT_EQ(out[2 * 13685], 0.78125f);
    // Counting the zeros shows that nothing sounds besides the two echoes.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), static_cast<long>(out.size()) - 2);
}

}  // namespace
}  // namespace kel
