// zul render's composer options: a section from any position and row, its
// repeats, modules soloed or muted, stems and clipping, compared byte for
// byte with plain renders of the song and of songs edited by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/process.h"

namespace kel {
namespace {

using test::readFile;
using test::runProcess;
using test::writeFile;

// Two voices into one echo; the echo's state at any point depends on both,
// so a wrong start state or a leak of the other voice shows in the bytes.
// ROUTES is replaced by the routes of each variant.
const char* const kSong = R"(tempo 580
volume 30000
module lead Generator
  envelope 0 rows 2 points 0:127 127:0
  initial 17 0 127 0 127 127 0 127 0 127 0 0 127 127 0 0
  columns note
  pattern
    A-4
    .
    C-5
    .
    E-5
    .
    .
    A-5
    .
    .
    .
    .
    G-4
    .
    .
    .
module pad Generator
  envelope 0 rows 4 points 0:127 127:0
  initial 33 0 127 0 127 127 0 100 0 127 0 0 127 127 0 0
  columns note
  pattern
    C-3
    .
    .
    .
    .
    .
    E-3
    .
    .
    .
    .
    .
    G-3
    .
    .
    .
module echo Delay
  initial 0 2 96 127
ROUTES
track melody lead
track chords pad
order
0: 0 0
1: 0 0
2: 0 0
)";

const char* const kAllRoutes = R"(route lead -> master gain 0.5 pan 0.3
route pad -> master gain 0.4 pan 1.6
route echo -> master gain 0.6
route pad -> echo gain 0.7
route lead -> echo gain 0.5
)";

constexpr uint64_t kRowBytes = 4562 * 4;
constexpr uint64_t kSongBytes = 3 * 16 * kRowBytes;

std::string songWith(const std::string& routes) {
    std::string text = kSong;
    text.replace(text.find("ROUTES\n"), 7, routes);
    return text;
}

class ZulComposer : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "zul_composer_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        song_ = dir_ + "song.ksong";
        writeFile(song_, songWith(kAllRoutes));
    }
    // zul render's raw frames; the test fails on a non-zero exit.
    std::string render(const std::string& song, const std::string& args) {
        const test::ProcessResult result =
            runProcess(std::string(ZUL_PATH) + " render " + song + " -q --format raw -o - " + args);
        EXPECT_EQ(result.status, 0) << args << ": " << result.err;
        return result.out;
    }
    std::string renderRoutes(const std::string& routes, const std::string& args) {
        const std::string path = dir_ + "edited.ksong";
        writeFile(path, songWith(routes));
        return render(path, args);
    }

    std::string dir_, song_;
};

TEST_F(ZulComposer, FromStartsWhereTheWholeSongIsThere) {
    const std::string whole = render(song_, "");
    ASSERT_EQ(whole.size(), kSongBytes);
    // Row starts inside blocks and on their edges, the first and the last row.
    const struct {
        const char* from;
        uint64_t row;
    } cases[] = {{"0", 0}, {"0:1", 1}, {"1", 16}, {"1:7", 23}, {"2:15", 47}};
    for (const auto& c : cases) {
        const std::string tail = render(song_, std::string("--from ") + c.from);
        EXPECT_TRUE(tail == whole.substr(c.row * kRowBytes)) << "--from " << c.from << ": " << tail.size() << " bytes";
    }
    // --frames from a position runs on through the song's loop.
    const std::string twoLoops = render(song_, "--loops 2");
    EXPECT_TRUE(render(song_, "--from 2:3 --frames 40000") == twoLoops.substr(35 * kRowBytes, 40000 * 4));
}

TEST_F(ZulComposer, EveryPassOfASectionIsTheSongThere) {
    const std::string whole = render(song_, "");
    const std::string section = whole.substr(13 * kRowBytes, (37 - 13) * kRowBytes);
    EXPECT_TRUE(render(song_, "--from 0:13 --to 2:5") == section);
    EXPECT_TRUE(render(song_, "--from 0:13 --to 2:5 --loops 3") == section + section + section);
    // --to alone starts at the beginning; the song's end is a valid --to.
    EXPECT_TRUE(render(song_, "--to 1:2") == whole.substr(0, 18 * kRowBytes));
    EXPECT_TRUE(render(song_, "--from 2 --to 3 --loops 2") == whole.substr(32 * kRowBytes) + whole.substr(32 * kRowBytes));
}

TEST_F(ZulComposer, SoloAndMuteHearOnlyTheirModulesAndWhatTheyFeed) {
    // The pad's routes removed by hand: the lead and its echo, fed by it alone.
    const std::string leadAlone = renderRoutes(R"(route lead -> master gain 0.5 pan 0.3
route echo -> master gain 0.6
route lead -> echo gain 0.5
)", "");
    EXPECT_TRUE(render(song_, "--solo lead") == leadAlone);
    EXPECT_TRUE(render(song_, "--mute pad") == leadAlone);
    EXPECT_TRUE(render(song_, "--mute 2") == leadAlone);  // by number
    EXPECT_TRUE(render(song_, "--solo lead --from 1:3") == leadAlone.substr(19 * kRowBytes));
    // A soloed effect is heard fed by everything that feeds it, without the dry voices.
    const std::string echoAlone = renderRoutes(R"(route echo -> master gain 0.6
route pad -> echo gain 0.7
route lead -> echo gain 0.5
)", "");
    EXPECT_TRUE(render(song_, "--solo echo") == echoAlone);
    EXPECT_TRUE(render(song_, "--mute lead --mute pad --solo echo") != echoAlone);
    EXPECT_EQ(render(song_, "--mute echo --mute lead --mute pad"), std::string(kSongBytes, '\0'));
    EXPECT_TRUE(render(song_, "--solo lead --solo pad --solo echo") == render(song_, ""));
}

// 16-bit samples of a WAV file's data, which starts at byte 44.
std::string wavData(const std::string& path) { return readFile(path).substr(44); }
int16_t sampleAt(const std::string& pcm, size_t i) {
    return static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | static_cast<uint8_t>(pcm[2 * i + 1]) << 8);
}

TEST_F(ZulComposer, StemsAreEachMasterRoutesShareOfTheMix) {
    const std::string stems = dir_ + "stems";
    const std::string mix = render(song_, "--stems " + stems);
    const std::string names[] = {"01-lead", "02-pad", "03-echo"};
    // Each stem is exactly the song with the other master routes silent.
    const std::string alone[] = {
        "route lead -> master gain 0.5 pan 0.3\nroute pad -> master gain 0\nroute echo -> master gain 0\n",
        "route lead -> master gain 0\nroute pad -> master gain 0.4 pan 1.6\nroute echo -> master gain 0\n",
        "route lead -> master gain 0\nroute pad -> master gain 0\nroute echo -> master gain 0.6\n"};
    const std::string feeds = "route pad -> echo gain 0.7\nroute lead -> echo gain 0.5\n";
    std::string pcm[3];
    for (int i = 0; i < 3; ++i) {
        pcm[i] = wavData(stems + "/" + names[i] + ".wav");
        EXPECT_TRUE(pcm[i] == renderRoutes(alone[i] + feeds, "")) << names[i];
    }
    // Summed, they are the mix up to each one's rounding.
    ASSERT_EQ(pcm[0].size(), mix.size());
    int largest = 0;
    for (size_t j = 0; j < mix.size() / 2; ++j) {
        const int sum = sampleAt(pcm[0], j) + sampleAt(pcm[1], j) + sampleAt(pcm[2], j);
        largest = std::max(largest, std::abs(sum - sampleAt(mix, j)));
    }
    EXPECT_LE(largest, 1);
    // A section's stems, repeated, are the stems of that stretch; existing stems need --force.
    EXPECT_EQ(runProcess(std::string(ZUL_PATH) + " render " + song_ + " -q -o " + dir_ + "x.wav --stems " + stems).status, 1);
    render(song_, "--from 1:3 --to 2 --loops 2 --force --stems " + stems);
    const std::string stretch = pcm[2].substr(19 * kRowBytes, 13 * kRowBytes);
    EXPECT_TRUE(wavData(stems + "/03-echo.wav") == stretch + stretch);
}

TEST_F(ZulComposer, ClippingIsReportedWhereItStartsAndCanFail) {
    // The lead is muted in position 0 and far too loud from position 1 on.
    std::string loud = songWith("route lead -> master gain 3.9\n");
    loud.replace(loud.find("volume 30000"), 12, "volume 65535");
    loud.replace(loud.find("0: 0 0"), 6, "0: x 0");
    writeFile(song_, loud);
    const std::string where = "clipped, the first at position 1, row 0 (0:01.66 into the song)";
    // --quiet hides the summary, not the warning.
    const test::ProcessResult warned = runProcess(std::string(ZUL_PATH) + " render -q " + song_ + " -o " + dir_ + "loud.wav");
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_EQ(warned.err.rfind("warning: ", 0), 0u) << warned.err;
    EXPECT_NE(warned.err.find(where), std::string::npos) << warned.err;
    const test::ProcessResult failed =
        runProcess(std::string(ZUL_PATH) + " render -q --fail-on-clip --force " + song_ + " -o " + dir_ + "loud.wav");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(where + " (--fail-on-clip)"), std::string::npos) << failed.err;
    EXPECT_EQ(readFile(dir_ + "loud.wav").size(), 44 + kSongBytes) << "the output is still written";
    // From position 2 on, it is heard from the start of the section.
    EXPECT_NE(runProcess(std::string(ZUL_PATH) + " render -q --fail-on-clip --format raw -o - --from 2:3 " + song_)
                  .err.find("the first at position 2, row 3"),
              std::string::npos);
    EXPECT_EQ(runProcess(std::string(ZUL_PATH) + " render -q --fail-on-clip --format raw -o - --to 1 " + song_).status, 0);
}

TEST_F(ZulComposer, PositionsAndModulesOutsideTheSongAreRefusedByName) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--from 3", "--from must be an order position from 0 to 2, with :ROW from 0 to 15 if wanted, not 3\n"},
        {"--from 1:16", "--from must be an order position from 0 to 2, with :ROW from 0 to 15 if wanted, not 1:16\n"},
        {"--from x", "--from must be an order position from 0 to 2, with :ROW from 0 to 15 if wanted, not x\n"},
        {"--to 3:1", "--to must be an order position from 0 to 2, with :ROW from 0 to 15 if wanted (or 3, the end), not 3:1\n"},
        {"--from 1:4 --to 1:4", "--to 1:4 must come after --from 1:4\n"},
        {"--solo bass", "the song has no module bass; its modules are lead, pad, echo (or their numbers, 1 to 3)\n"},
        {"--mute 4", "the song has no module 4; its modules are lead, pad, echo (or their numbers, 1 to 3)\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult result = runProcess(std::string(ZUL_PATH) + " render " + song_ + " -o - " + c.args);
        EXPECT_EQ(result.status, 1) << c.args;
        EXPECT_EQ(result.err, c.message) << c.args;
        EXPECT_EQ(result.out, "") << c.args;
    }
    EXPECT_EQ(runProcess(std::string(ZUL_PATH) + " render " + song_ + " -o - --to 2 --seconds 1").status, 2);
}

}  // namespace
}  // namespace kel
