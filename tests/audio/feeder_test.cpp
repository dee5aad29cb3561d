// The song start, the feeder thread and the stop, against a device the test
// plays by hand: what is rendered when, what the device hears, and that a
// stop leaves nothing running.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "engine/offline_render.h"
#include "engine/song_loader.h"
#include "tests/audio/fake_sound_device.h"
#include "tests/audio/ramp_song.h"
#include "tests/support/song_builder.h"

namespace kel {
namespace {

// 884 frames of four bytes make 3536 bytes; the ring holds 100 such blocks.
constexpr uint32_t kBlockBytes = 884 * 4;

// Block numbers wrap at the ring's 100 blocks: blocksFrom(0, 101) ends with block 0 again.
std::vector<int> blocksFrom(int first, int count) {
    std::vector<int> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back((first + i) % 100);
    return blocks;
}

class Feeder : public ::testing::Test {
protected:
    void SetUp() override {
        // The script is shared by the whole process, so a failure set by an earlier test would
        // otherwise carry over.
        test::fakeScript() = {};
        player.catalog = &test::rampCatalog();
        output.backend = &test::fakeBackend();
    }
    void TearDown() override {
        // The feeder reads the song while it runs, so the audio is closed before the song is
        // unloaded. Some tests have done both already, so a second round must be harmless.
        closeAudio(player, output);
        unloadSong(player);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The device pointer is
    // fetched anew because each open makes another FakeDevice.
    void start() {
        ASSERT_TRUE(openAudio(player, output));
        loadSong(player, test::imageOf(song));
        ASSERT_TRUE(startSong(player, output));
        device = test::lastFakeDevice();
        ASSERT_NE(device, nullptr);
    }
    // Plays `bytes`, then waits until the feeder has rendered every block the
    // cursor left behind.
    void playAndWait(uint32_t bytes) {
        device->play(bytes, heard);
        playedBytes += bytes;
        // The pre-fill accounts for 100 locks and each block left behind for one more. The
        // division rounds down, so the block still under the cursor is not waited for: 3540 bytes
        // give 100 + 1.
        ASSERT_TRUE(device->waitForLocks(100 + playedBytes / kBlockBytes));
    }
    std::vector<uint8_t> offline(uint64_t frames) {
        OfflineRender renderer(test::imageOf(song), test::rampCatalog());
        std::vector<uint8_t> bytes(frames * 4);
        renderer.render(reinterpret_cast<int16_t*>(bytes.data()), frames);
        return bytes;
    }
    // Gives the feeder time to lock a block it should leave alone. A slow machine can hide such a
    // lock but cannot make a correct feeder fail.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    std::vector<uint8_t> song = test::rampSong();
    PlayerState player;
    AudioOutput output;
    test::FakeDevice* device = nullptr;
    std::vector<uint8_t> heard;
    uint64_t playedBytes = 0;
};

TEST_F(Feeder, PreFillsTheWholeRingBeforePlaybackAndThenWaitsForTheCursor) {
    start();
    EXPECT_TRUE(device->playing);
    EXPECT_EQ(device->locks(), blocksFrom(0, 100));
    settle();
    EXPECT_EQ(device->lockCount(), 100u) << "the cursor is still in block 0";
    // The cursor enters block 1: block 0 only is rendered again.
    playAndWait(kBlockBytes + 4);
    settle();
    EXPECT_EQ(device->locks(), blocksFrom(0, 101));
}

TEST_F(Feeder, RendersEveryBlockTheCursorLeftInOneRound) {
    start();
    playAndWait(47 * kBlockBytes);
    // Cursor at byte 176800, block 50, with block 47 next: 47, 48 and 49.
    playAndWait(176800 - 47 * kBlockBytes);
    settle();
    EXPECT_EQ(device->locks(), [] {
        std::vector<int> all = blocksFrom(0, 100);
        for (int b : blocksFrom(0, 50)) all.push_back(b);
        return all;
    }());
}

TEST_F(Feeder, DeviceHearsTheOfflineRenderAcrossSeveralLaps) {
    start();
    // Uneven bites leave the cursor inside blocks; 350 blocks go round the
    // ring three and a half times.
    const uint32_t bite = 17 * kBlockBytes + 123 * 4;
    while (playedBytes + bite <= 350 * kBlockBytes) playAndWait(bite);
    // Twenty bites of 60604 bytes make 1212080, so this last one is 25520 bytes and ends exactly
    // at 350 blocks, 1237600 bytes.
    playAndWait(350 * kBlockBytes - static_cast<uint32_t>(playedBytes));
    EXPECT_EQ(heard, offline(350 * 884));
}

TEST_F(Feeder, ReportsTheBlocksTheDevicePlayedBeforeTheyWereRendered) {
    start();
    // These 90 blocks all come from the pre-fill, so none can be lost however late the feeder
    // runs.
    playAndWait(90 * kBlockBytes);
    stopAudio(player, output);
    EXPECT_EQ(output.lostBlocks, 0u);
    EXPECT_EQ(lostBlocksText(output), "");
    closeAudio(player, output);
    unloadSong(player);

    // A device far faster than real time laps the ring within one look of the feeder.
    start();
    // Played directly, since playedBytes still counts the first run and waiting here would let the
    // feeder catch up.
    device->play(350 * kBlockBytes, heard);
    stopAudio(player, output);
    EXPECT_GE(output.lostBlocks, 1u);
    // The first 100 of the 350 blocks were pre-filled, which leaves 250 that can be lost. The
    // feeder may save some of them, so the test accepts a range.
    EXPECT_LE(output.lostBlocks, 250u);
    EXPECT_EQ(lostBlocksText(output),
              std::to_string(output.lostBlocks) + (output.lostBlocks == 1 ? " block" : " blocks") +
                  " played before they were rendered");
    output.lostBlocks = 2410;
    EXPECT_EQ(lostBlocksText(output), "2,410 blocks played before they were rendered");
    output.lostBlocks = 1234567;
    EXPECT_EQ(lostBlocksText(output), "1,234,567 blocks played before they were rendered");
}

TEST_F(Feeder, PublishesTheFrameAndTracksUnderTheCursor) {
    start();
    playAndWait(90 * kBlockBytes);
    // The 150 blocks are played in two steps, each shorter than the ring and followed by a wait,
    // so the cursor never laps the feeder. It ends at frame 132600 + 10.
    playAndWait(60 * kBlockBytes + 10 * 4);
    const PlayingNow now = playingNow(player, output);
    EXPECT_EQ(now.frame, 150u * 884 + 10);
    EXPECT_EQ(now.soundingTracks, 0b01u) << "track 1 sounds, track 2 is muted";
}

TEST_F(Feeder, StopRightAfterStartWaitsForTheFeederAndEndsAllWriting) {
    // The stop may come before or after the feeder's first look at the cursor; repeating gives
    // both orders a chance.
    for (int round = 0; round < 20; ++round) {
        start();
        stopAudio(player, output);
        EXPECT_EQ(player.feederRunning.load(), 0);
        EXPECT_EQ(player.playing.load(), 0);
        EXPECT_FALSE(output.feeder.joinable());
        // The stop leaves the device open, so the pointer may still be used here, but not after
        // closeAudio.
        EXPECT_FALSE(device->playing);
        // The device moves on, but nothing renders any more.
        const size_t locks = device->lockCount();
        device->play(10 * kBlockBytes, heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(round == 0 ? 20 : 1));
        EXPECT_EQ(device->lockCount(), locks);
        stopAudio(player, output);  // a second stop does nothing more
        closeAudio(player, output);
        unloadSong(player);
    }
}

TEST_F(Feeder, StopWhileTheFeederCatchesUp) {
    start();
    for (int round = 0; round < 10; ++round) {
        device->play(90 * kBlockBytes, heard);
        // The pauses grow from 0 to 2700 microseconds, so the 90-block jumps meet the feeder at
        // different stages of its work.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
    }
    stopAudio(player, output);
    EXPECT_EQ(player.feederRunning.load(), 0);
    const size_t locks = device->lockCount();
    settle();
    EXPECT_EQ(device->lockCount(), locks);
}

TEST_F(Feeder, FailuresOfTheDeviceAreReportedWithTheirReason) {
    test::fakeScript().openError = "no device here";
    EXPECT_FALSE(openAudio(player, output));
    EXPECT_STREQ(output.error.c_str(), "no device here");

    test::fakeScript() = {};
    test::fakeScript().playError = "device gone";
    ASSERT_TRUE(openAudio(player, output));
    loadSong(player, test::imageOf(song));
    // Opening succeeds this time and only the start of playback fails, so the start must also take
    // back what it had set up: no playing flag and no thread left to join.
    EXPECT_FALSE(startSong(player, output));
    EXPECT_STREQ(output.error.c_str(), "device gone");
    EXPECT_EQ(player.playing.load(), 0);
    EXPECT_FALSE(output.feeder.joinable());
}

}  // namespace
}  // namespace kel
