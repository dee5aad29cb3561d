// The ring between the renderer and a pulling device: what the device reads,
// where the cursor goes, and the two sides kept off each other's block.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "audio/cursor_ring.h"

namespace kel {
namespace {

constexpr uint32_t kBlock = 8, kBlocks = 4, kRing = kBlock * kBlocks;

class CursorRingTest : public ::testing::Test {
protected:
    CursorRing ring{kRing, kBlock};
    RingAccess access = ring.access();

    bool lock(uint32_t offset, uint32_t bytes, RingRegion* region) {
        return access.lock(access.context, offset, bytes, region);
    }
    // Fills block b with bytes 10 * b + 1, 10 * b + 2, ...
    bool write(uint32_t block) {
        RingRegion region;
        if (!lock(block * kBlock, kBlock, &region)) return false;
        for (uint32_t i = 0; i < kBlock; ++i) region.first[i] = static_cast<uint8_t>(10 * block + 1 + i);
        access.unlock(access.context, &region);
        return true;
    }
    std::vector<uint8_t> play(uint32_t bytes) {
        std::vector<uint8_t> out(bytes, 0xEE);
        ring.play(out.data(), bytes);
        return out;
    }
    static std::vector<uint8_t> blockBytes(uint32_t block) {
        std::vector<uint8_t> b(kBlock);
        std::iota(b.begin(), b.end(), static_cast<uint8_t>(10 * block + 1));
        return b;
    }
};

TEST_F(CursorRingTest, PlaysFromTheCursorAndWrapsAtTheEnd) {
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_TRUE(write(b));
    ring.start();
    const std::vector<uint8_t> first = blockBytes(0);
    EXPECT_EQ(play(5), std::vector<uint8_t>(first.begin(), first.begin() + 5));
    EXPECT_EQ(ring.playCursor(), 5u);
    // The rest of the ring and one block more, in one request.
    std::vector<uint8_t> expected(first.begin() + 5, first.end());
    for (uint32_t b : {1u, 2u, 3u, 0u}) {
        const std::vector<uint8_t> block = blockBytes(b);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(play(kRing + 3), expected);
    EXPECT_EQ(ring.playCursor(), 8u);
}

TEST_F(CursorRingTest, StartPutsTheCursorBackAtZero) {
    ring.start();
    play(13);
    ring.stop();
    ring.start();
    EXPECT_EQ(ring.playCursor(), 0u);
}

TEST_F(CursorRingTest, BlockUnderTheCursorIsRefusedOnlyWhilePlaying) {
    // Stopped (the pre-fill), block 0 under the cursor is writable.
    EXPECT_TRUE(write(0));
    ring.start();
    play(kBlock + 3);  // cursor inside block 1
    EXPECT_FALSE(write(1));
    EXPECT_TRUE(write(0));
    EXPECT_TRUE(write(2));
    ring.stop();
    EXPECT_TRUE(write(1));
}

TEST_F(CursorRingTest, RefusesRangesThatAreNotOneBlockOfTheRing) {
    RingRegion region;
    struct Case {
        uint32_t offset, bytes;
    };
    for (const Case c : {Case{4, kBlock}, Case{0, kBlock - 1}, Case{0, 2 * kBlock}, Case{kRing, kBlock},
                         Case{0xFFFFFFF8u, kBlock}}) {
        EXPECT_FALSE(lock(c.offset, c.bytes, &region)) << c.offset << " " << c.bytes;
    }
}

TEST_F(CursorRingTest, BlockBeingWrittenPlaysAsSilence) {
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_TRUE(write(b));
    ring.start();
    RingRegion region;
    ASSERT_TRUE(lock(kBlock, kBlock, &region));  // block 1, ahead of the cursor
    std::vector<uint8_t> expected = blockBytes(0);
    expected.resize(2 * kBlock, 0);
    const std::vector<uint8_t> third = blockBytes(2);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(play(3 * kBlock), expected);
    access.unlock(access.context, &region);
}

TEST_F(CursorRingTest, CountsEveryBlockEnteredBeforeItWasWrittenAgain) {
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_TRUE(write(b));
    ring.start();
    play(3 * kBlock);  // blocks 0 to 2, all written
    for (uint32_t b : {0u, 1u, 2u}) ASSERT_TRUE(write(b));
    play(2 * kBlock + 3);  // block 3, then 0 and part of 1, written again
    EXPECT_EQ(ring.lostBlocks(), 0u);
    play(2 * kBlock - 2);  // the rest of 1, then 2, then into 3, which was not written again
    EXPECT_EQ(ring.lostBlocks(), 1u);
    play(3 * kRing);  // three laps with no writer: every block entered is lost
    EXPECT_EQ(ring.lostBlocks(), 1u + 3 * kBlocks);

    RingRegion region;
    ASSERT_TRUE(lock(0, kBlock, &region));  // the writer is late: block 0 is entered while it writes
    play(kBlock);
    access.unlock(access.context, &region);
    EXPECT_EQ(ring.lostBlocks(), 2u + 3 * kBlocks);
    ring.start();
    EXPECT_EQ(ring.lostBlocks(), 0u);
}

}  // namespace
}  // namespace kel
