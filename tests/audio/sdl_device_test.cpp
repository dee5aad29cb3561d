// The SDL backend for real, through SDL's disk driver (which writes what the
// device plays to a file), and with a driver that does not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "engine/offline_render.h"
#include "engine/song_loader.h"
#include "tests/audio/ramp_song.h"
#include "tests/support/song_builder.h"

namespace kel {
namespace {

constexpr size_t kBlockBytes = 884 * 4;

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SdlDevice : public ::testing::Test {
protected:
    void SetUp() override {
        player.catalog = &test::rampCatalog();
        streamPath = ::testing::TempDir() + "sdl_device_test_" + std::to_string(getpid()) + ".raw";
    }
    void TearDown() override {
        closeAudio(player, output);
        unloadSong(player);
        std::remove(streamPath.c_str());
        unsetenv("SDL_AUDIODRIVER");
    }
    void useDiskDriver(const char* delayMilliseconds) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", streamPath.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", delayMilliseconds, 1);
    }
    std::vector<uint8_t> song = test::rampSong();
    PlayerState player;
    AudioOutput output;
    std::string streamPath;
};

TEST_F(SdlDevice, PlaysTheSongFromItsFirstFrameAndStopsAtOnce) {
    // One block a millisecond: the ring goes round more than once.
    useDiskDriver("1");
    ASSERT_TRUE(openAudio(player, output)) << output.error.c_str();
    loadSong(player, test::imageOf(song));
    ASSERT_TRUE(startSong(player, output)) << output.error.c_str();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto written = [this] {
        std::error_code error;
        const auto size = std::filesystem::file_size(streamPath, error);
        return error ? 0 : size;
    };
    while (written() < 155 * kBlockBytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopping = std::chrono::steady_clock::now();
    closeAudio(player, output);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(200));

    // SDL's device thread may write a block or two of silence between the
    // opening of the device (always paused) and its start; the ramp's first
    // block is not silent, so whole silent blocks at the start are that.
    std::vector<uint8_t> stream = readFile(streamPath);
    size_t preRoll = 0;
    while (preRoll + kBlockBytes <= stream.size() &&
           std::all_of(stream.begin() + preRoll, stream.begin() + preRoll + kBlockBytes, [](uint8_t b) { return b == 0; }))
        preRoll += kBlockBytes;
    EXPECT_LE(preRoll, 5 * kBlockBytes);
    stream.erase(stream.begin(), stream.begin() + preRoll);
    ASSERT_GE(stream.size(), 150u * kBlockBytes);
    ASSERT_EQ(stream.size() % 4, 0u);
    OfflineRender renderer(test::imageOf(song), test::rampCatalog());
    std::vector<uint8_t> expected(stream.size());
    renderer.render(reinterpret_cast<int16_t*>(expected.data()), stream.size() / 4);
    EXPECT_TRUE(stream == expected) << "the device's stream differs from the offline render";
}

TEST_F(SdlDevice, StartAndStopAgainAndAgain) {
    useDiskDriver("0");
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(openAudio(player, output)) << output.error.c_str();
        loadSong(player, test::imageOf(song));
        ASSERT_TRUE(startSong(player, output)) << output.error.c_str();
        if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        closeAudio(player, output);
        EXPECT_EQ(player.feederRunning.load(), 0);
    }
}

TEST_F(SdlDevice, MissingDriverGivesSdlsReason) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(openAudio(player, output));
    EXPECT_NE(std::string(output.error.c_str()).find("no-such-driver"), std::string::npos) << output.error.c_str();
}

}  // namespace
}  // namespace kel
