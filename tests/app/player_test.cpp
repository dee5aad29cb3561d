// kelvatry and zul play as the user runs them, with SDL's disk driver as the
// sound device: the stream the device played is compared with zul render's
// first frames, the stop is timed, the credits are read back byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/embedded_song.h"
#include "tests/app/child_process.h"

namespace kel {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr uint64_t kBlockBytes = 884 * 4;
// More than the 100 blocks of the pre-fill, so the feeder's blocks are heard.
constexpr uint64_t kBlocksToHear = 120;
constexpr size_t kMaxPreRollBlocks = 5;
// From the request to the end of the process, with room for sanitizer builds
// and busy cores; a plain build takes about 60 ms, 40 of them SDL draining
// its device.
constexpr auto kStopWithin = 750ms;

const char kCreditsOnTerminal[] =
    "Kelvatry\n"
    "\n"
    "Created by\n"
    "        Tessamir\n"
    "\n"
    "Generators and effects made by\n"
    "        Brovalk\n";

struct StopWay {
    const char* name;
    std::function<void(ChildProcess&)> apply;
};

void PrintTo(const StopWay& way, std::ostream* out) { *out << way.name; }

const StopWay kStopWays[] = {
    {"Enter", [](ChildProcess& c) { c.writeInput("\n"); }},
    {"EndOfInput", [](ChildProcess& c) { c.closeInput(); }},
    {"CtrlC", [](ChildProcess& c) { c.signal(SIGINT); }},
};

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base = ::testing::TempDir() + "player_test_" + std::to_string(getpid());
        streamPath = base + ".raw";
        songPath = base + ".zul";
    }
    void TearDown() override {
        std::remove(streamPath.c_str());
        std::remove(songPath.c_str());
    }

    // The disk driver at one block every 4 ms, five times real time, and no
    // display, so that the credits go to the terminal.
    std::map<std::string, std::string> diskDevice() const {
        return {{"SDL_AUDIODRIVER", "disk"},
                {"SDL_DISKAUDIOFILE", streamPath},
                {"SDL_DISKAUDIODELAY", "4"},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""}};
    }
    uint64_t streamBytes() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(streamPath, error);
        return error ? 0 : size;
    }
    // Waits (bounded) until the device has played `blocks` blocks.
    void hear(uint64_t blocks) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (streamBytes() < blocks * kBlockBytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
    }
    // Stops the child the given way; its exit status and how long it took.
    std::pair<std::optional<int>, std::chrono::milliseconds> stop(ChildProcess& child, const StopWay& way) const {
        const auto started = std::chrono::steady_clock::now();
        way.apply(child);
        const std::optional<int> status = child.wait(5s);
        return {status, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)};
    }
    // The device's stream is exactly zul render's first frames of the song,
    // after the silence SDL's device thread may write in the moment between
    // opening the device (always paused) and starting it: at most a few
    // whole blocks.
    void expectStreamIsTheRender(const std::string& song) const {
        const std::string stream = test::readWholeFile(streamPath);
        ASSERT_GE(stream.size(), kBlocksToHear * kBlockBytes);
        ASSERT_EQ(stream.size() % 4, 0u);
        std::vector<std::string> render = {ZUL_PATH, "render", "--frames", std::to_string(stream.size() / 4),
                                           "-o", "-", "--format", "raw", "-q"};
        if (!song.empty()) render.insert(render.begin() + 2, song);
        ChildProcess zul(render, {});
        zul.closeInput();
        ASSERT_EQ(zul.wait(30s), 0) << zul.errors();
        const std::string expected = zul.output();
        ASSERT_EQ(expected.size(), stream.size());

        const size_t preRoll = silentBlocksAtStart(stream) - silentBlocksAtStart(expected);
        ASSERT_LE(preRoll, kMaxPreRollBlocks) << "silent blocks before the song";
        const size_t length = stream.size() - preRoll * kBlockBytes;
        size_t differ = 0;
        while (differ < length && stream[preRoll * kBlockBytes + differ] == expected[differ]) ++differ;
        EXPECT_EQ(differ, length) << "first difference in frame " << differ / 4 << " (block " << differ / kBlockBytes
                                  << ") of the song";
    }
    static size_t silentBlocksAtStart(const std::string& stream) {
        const size_t firstSound = stream.find_first_not_of('\0');
        return (firstSound == std::string::npos ? stream.size() : firstSound) / kBlockBytes;
    }
    void writeEmbeddedSong() const {
        std::ofstream file(songPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(kEmbeddedSong), static_cast<std::streamsize>(kEmbeddedSongSize));
    }

    std::string streamPath, songPath;
};

class KelvatryStop : public Player, public ::testing::WithParamInterface<StopWay> {};

TEST_P(KelvatryStop, PlaysTheOfflineRenderUntilStopped) {
    // Arguments have no effect.
    ChildProcess kelvatry({KELVATRY_PATH, "--help", "song.zul"}, diskDevice());
    hear(kBlocksToHear);
    const auto [status, took] = stop(kelvatry, GetParam());
    EXPECT_EQ(status, 0) << kelvatry.errors();
    EXPECT_LT(took, kStopWithin);
    EXPECT_EQ(kelvatry.output(), kCreditsOnTerminal);
    EXPECT_EQ(kelvatry.errors().find("CRITICAL"), std::string::npos) << "the disk driver's own lines: " << kelvatry.errors();
    expectStreamIsTheRender("");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, KelvatryStop, ::testing::ValuesIn(kStopWays),
                         [](const ::testing::TestParamInfo<StopWay>& info) { return std::string(info.param.name); });

TEST_F(Player, KelvatryLosesNoBlockWhileEveryCoreIsBusy) {
    test::BusyCores busy(static_cast<int>(std::thread::hardware_concurrency()));
    ChildProcess kelvatry({KELVATRY_PATH}, diskDevice());
    hear(kBlocksToHear + 30);
    const auto [status, took] = stop(kelvatry, kStopWays[0]);
    EXPECT_EQ(status, 0) << kelvatry.errors();
    EXPECT_LT(took, kStopWithin);
    expectStreamIsTheRender("");
}

// Without its pacing the disk driver plays faster than the song renders, at
// least where the song is busy: a block the device plays before it was
// rendered must never go unreported.
TEST_F(Player, EachSaysHowManyBlocksItLostToADeviceThatRanAhead) {
    writeEmbeddedSong();
    std::map<std::string, std::string> unpaced = diskDevice();
    unpaced["SDL_DISKAUDIODELAY"] = "0";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{KELVATRY_PATH}, std::vector<std::string>{ZUL_PATH, "play", songPath}}) {
        ChildProcess player(command, unpaced);
        hear(10000);
        const auto [status, took] = stop(player, kStopWays[0]);
        EXPECT_EQ(status, 0) << player.errors();
        if (player.errors().find(" played before they were rendered\n") == std::string::npos)
            expectStreamIsTheRender(command.size() > 1 ? songPath : "");  // then nothing may be lost
        std::remove(streamPath.c_str());
    }
}

TEST_F(Player, ZulPlaysASongFileAsZulRendersIt) {
    writeEmbeddedSong();
    ChildProcess zul({ZUL_PATH, "play", songPath}, diskDevice());
    hear(kBlocksToHear);
    const auto [status, took] = stop(zul, kStopWays[0]);
    EXPECT_EQ(status, 0) << zul.errors();
    EXPECT_LT(took, kStopWithin);
    expectStreamIsTheRender(songPath);
}

// zul render's raw frames of the embedded song with these options.
std::string renderedSection(const std::vector<std::string>& options) {
    std::vector<std::string> command = {ZUL_PATH, "render", "-o", "-", "--format", "raw", "-q"};
    command.insert(command.end(), options.begin(), options.end());
    ChildProcess zul(command, {});
    zul.closeInput();
    EXPECT_EQ(zul.wait(30s), 0) << zul.errors();
    return zul.output();
}

// A section that starts inside a block plays from the song's state there,
// pass after pass; without --loop, the section ends the playback by itself.
TEST_F(Player, ZulPlaysASectionAsZulRendersItOverAndOver) {
    // Each pass is made ready while the one before plays: at real-time pace
    // even a sanitizer build reaches 2:5 in less than the section lasts.
    std::map<std::string, std::string> device = diskDevice();
    device["SDL_DISKAUDIODELAY"] = "20";
    const std::vector<std::string> section = {"--from", "2:5", "--to", "2:11"};
    const std::string once = renderedSection(section);
    ASSERT_EQ(once.size(), 6 * 4562 * 4u);

    std::vector<std::string> loop = {ZUL_PATH, "play", "--loop"};
    loop.insert(loop.end(), section.begin(), section.end());
    ChildProcess looping(loop, device);
    hear(kBlocksToHear);
    const auto [status, took] = stop(looping, kStopWays[0]);
    EXPECT_EQ(status, 0) << looping.errors();
    const std::string stream = test::readWholeFile(streamPath);
    const size_t start = silentBlocksAtStart(stream) * kBlockBytes;
    ASSERT_LE(start, kMaxPreRollBlocks * kBlockBytes);
    ASSERT_GT(stream.size(), start + 3 * once.size());
    for (size_t at = start; at < stream.size(); at += once.size())
        ASSERT_EQ(stream.compare(at, once.size(), once, 0, stream.size() - at), 0) << "pass " << (at - start) / once.size();
    std::remove(streamPath.c_str());

    std::vector<std::string> play = {ZUL_PATH, "play", "--mute", "1"};
    play.insert(play.end(), section.begin(), section.end());
    ChildProcess single(play, diskDevice());  // its input stays open: only the section's end stops it
    EXPECT_EQ(single.wait(10s), 0) << single.errors();
    const std::string heard = test::readWholeFile(streamPath);
    const size_t from = silentBlocksAtStart(heard) * kBlockBytes;
    const std::string muted = renderedSection({"--from", "2:5", "--to", "2:11", "--mute", "1"});
    EXPECT_TRUE(heard.compare(from, muted.size(), muted) == 0);
    EXPECT_EQ(heard.find_first_not_of('\0', from + muted.size()), std::string::npos) << "silence after the section";
}

// A command's standard output, or nothing if it failed.
std::optional<std::string> outputOf(const std::vector<std::string>& command,
                                    const std::map<std::string, std::string>& environment) {
    ChildProcess child(command, environment);
    child.closeInput();
    if (child.wait(5s) != 0) return std::nullopt;
    return child.output();
}

// On a desktop (here a virtual X server) the credits are a message box, and
// dismissing it stops the music.
TEST_F(Player, KelvatryShowsTheCreditsBoxOnADesktop) {
#ifdef KELVATRY_SANITIZED
    // SDL shows the box from a child it forks while the feeder and SDL's
    // audio thread run; this compiler's sanitizer allocators are not safe
    // across fork (the child can wait for ever on a lock another thread
    // held), while glibc's malloc is. The plain build runs this test.
    GTEST_SKIP() << "the box is tested in the plain build";
#endif
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xwininfo", "/usr/bin/xdotool"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    ChildProcess server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server.output().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const std::string number = server.output();
    ASSERT_NE(number.find('\n'), std::string::npos) << "no X server: " << server.errors();
    std::map<std::string, std::string> desktop = diskDevice();
    desktop["DISPLAY"] = ":" + number.substr(0, number.find('\n'));
    desktop["LSAN_OPTIONS"] = "suppressions=" KELVATRY_SOURCE_DIR "/tests/app/lsan_suppressions.txt:print_suppressions=0";

    ChildProcess kelvatry({KELVATRY_PATH}, desktop);
    std::string window;
    // Generous: under a sanitizer on a busy machine the box can take seconds.
    const auto boxDeadline = std::chrono::steady_clock::now() + 30s;
    while (window.empty() && std::chrono::steady_clock::now() < boxDeadline) {
        // xdotool cannot find the box by name (its title is UTF-8), xwininfo can.
        const std::optional<std::string> tree = outputOf({"/usr/bin/xwininfo", "-root", "-tree"}, desktop);
        const size_t title = tree ? tree->find("\"Kelvatry\"") : std::string::npos;
        if (title != std::string::npos) {
            const size_t start = tree->rfind('\n', title) + 1;
            window = tree->substr(start, title - start);
            window.erase(0, window.find_first_not_of(' '));
            window = window.substr(0, window.find(' '));
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
    ASSERT_FALSE(window.empty()) << "no credits box; kelvatry said: " << kelvatry.errors();
    hear(kBlocksToHear);

    const StopWay okButton = {"Return in the box", [&](ChildProcess&) {
                                  EXPECT_TRUE(outputOf({"/usr/bin/xdotool", "key", "--window", window, "Return"}, desktop));
                              }};
    const auto [status, took] = stop(kelvatry, okButton);
    EXPECT_EQ(status, 0) << kelvatry.errors();
    EXPECT_LT(took, kStopWithin);
    EXPECT_EQ(kelvatry.output(), "") << "the box, not the terminal, shows the credits";
    expectStreamIsTheRender("");
}

TEST_F(Player, WithoutADeviceEachSaysWhyAndFails) {
    std::map<std::string, std::string> noDevice = diskDevice();
    noDevice["SDL_AUDIODRIVER"] = "no-such-driver";
    const std::string reason = " no audio device could be opened (Audio target 'no-such-driver' not available); "
                               "`zul render` can write the song to a WAV file instead";

    ChildProcess kelvatry({KELVATRY_PATH}, noDevice);
    EXPECT_EQ(kelvatry.wait(5s), 1);
    EXPECT_EQ(kelvatry.errors(), "kelvatry:" + reason + ".\n");
    EXPECT_EQ(kelvatry.output(), "") << "no credits without music";

    ChildProcess zul({ZUL_PATH, "play"}, noDevice);
    EXPECT_EQ(zul.wait(5s), 1);
    EXPECT_EQ(zul.errors(), reason.substr(1) + "\n");

    // ALSA's library prints its own lines while SDL looks for a device; the
    // one sentence stands alone.
    noDevice["SDL_AUDIODRIVER"] = "alsa";
    noDevice["AUDIODEV"] = "no-such-device";
    ChildProcess alsa({KELVATRY_PATH}, noDevice);
    EXPECT_EQ(alsa.wait(5s), 1);
    const std::string said = alsa.errors();
    EXPECT_EQ(said.rfind("kelvatry: no audio device could be opened (ALSA", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace kel
