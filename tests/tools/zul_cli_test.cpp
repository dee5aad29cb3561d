// zul as its users run it: exit statuses, messages and the bytes it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/offline_render.h"
#include "tests/support/process.h"
#include "tests/support/song_builder.h"

namespace kel {
namespace {

using test::readFile;
using test::runProcess;
using test::writeFile;

// A song with one Generator and one Delay (sound or not, the bytes must match).
std::vector<uint8_t> smallSong() {
    test::SongBuilder song;
    // Two order positions of 16 rows at 4562 frames a row make a loop of 145984 frames. The length
    // tests and the --loops limit below are worked out from that, so a change here changes their
    // numbers too.
    song.orderLength = 2;
    test::ModuleSpec gen;
    gen.type = 0;
    // The row sizes follow from these two: 14 fixed bytes and 2 for one voice give the 16 values
    // of initialRow, and the Delay's 1 + 3 give its 4. Index 14 of the pattern row is therefore
    // the first byte of the voice's part.
    gen.fixedBytes = 14;
    gen.bytesPerVoice = 2;
    gen.initialRow = {0x11, 127, 127, 0, 127, 127, 0, 127, 0, 127, 0, 0, 127, 127, 0, 0};
    test::Row row(16, 0xFF);
    row[14] = 74;
    gen.patterns = {test::repeatRow(row)};
    gen.data = std::vector<uint8_t>(17, 0);
    test::ModuleSpec delay;
    delay.type = 3;
    delay.fixedBytes = 1;
    delay.bytesPerVoice = 3;
    delay.initialRow = {0, 18, 96, 0};
    song.addModule(gen);
    song.addModule(delay);
    // Routes name modules by number, counted from 1 in the order they were added, and 0 is the
    // master. The Generator feeds both the Delay and the master, so a render depends on the route
    // between modules as well as on the two final ones.
    song.addRoute(1, 2, 8000);
    song.addRoute(1, 0, 16384, 10000);
    song.addRoute(2, 0, 16384, 30000);
    song.addTrack(1, {16, 0});
    return song.build();
}

class ZulCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture do not share
        // files.
        dir_ = ::testing::TempDir() + "zul_cli_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // Leftovers of an earlier run must go first: render refuses an output that exists already,
        // and one test compares the whole directory listing.
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        bytes_ = smallSong();
        song_ = dir_ + "song.zul";
        // The string is built from a range, not from a C string, so zero bytes in the image do not
        // cut it short.
        writeFile(song_, std::string(bytes_.begin(), bytes_.end()));
    }
    // The arguments are pasted into the command line as they stand and split at spaces there, so a
    // caller quotes what must stay together.
    test::ProcessResult zul(const std::string& args) { return runProcess(std::string(ZUL_PATH) + " " + args); }

    std::string dir_, song_;
    // The image that was written to song_, kept so that tests can render it in their own process
    // or damage a copy.
    std::vector<uint8_t> bytes_;
};

TEST_F(ZulCli, RenderWritesExactlyThePlayersStream) {
    const uint64_t frames = 9000;
    const test::ProcessResult raw = zul("render " + song_ + " --frames 9000 --format raw -o - --quiet");
    ASSERT_EQ(raw.status, 0) << raw.err;
    OfflineRender renderer(test::imageOf(bytes_));
    // A frame is two 16-bit samples, left and right: 9000 frames are 18000 samples or 36000 bytes,
    // hence the factor 4 in the sizes below.
    std::vector<int16_t> expected(2 * frames);
    renderer.render(expected.data(), frames);
    // The size has to be settled before memcmp, which would read past the end of a shorter output.
    ASSERT_EQ(raw.out.size(), frames * 4);
    EXPECT_EQ(std::memcmp(raw.out.data(), expected.data(), frames * 4), 0);

    // The WAV file holds the same frames after a standard 44-byte header.
    const test::ProcessResult wav = zul("render " + song_ + " --frames 9000 -o " + dir_ + "out.wav");
    // This run leaves out --quiet because the summary with the frame count, on standard error, is
    // checked next.
    ASSERT_EQ(wav.status, 0) << wav.err;
    EXPECT_NE(wav.err.find("9000 frames"), std::string::npos) << wav.err;
    const std::string file = readFile(dir_ + "out.wav");
    // Stops the test on a short file, since substr throws when its start lies beyond the end.
    ASSERT_EQ(file.size(), 44 + frames * 4);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(file.substr(44), raw.out);
}

// More threads than the machine runs at once are not started; it says so,
// and the bytes are the same.
TEST_F(ZulCli, ThreadsBeyondTheMachinesAreCapped) {
    const std::string render = "render " + song_ + " --frames 9000 --format raw -o - ";
    const test::ProcessResult one = zul(render + "-q --threads 1");
    const test::ProcessResult many = zul(render + "--threads 256");
    ASSERT_EQ(many.status, 0) << many.err;
    // Comparing inside EXPECT_TRUE keeps 36000 bytes of sound out of the failure message.
    EXPECT_TRUE(many.out == one.out);
    // The notice appears only where the machine runs fewer than 256 threads, so this line relies
    // on that. With -q, as the next line checks, the notice is left out.
    EXPECT_NE(many.err.find("--threads 256: this machine runs "), std::string::npos) << many.err;
    EXPECT_EQ(zul(render + "-q --threads 256").err.find("--threads"), std::string::npos);
}

TEST_F(ZulCli, RenderLengthsAndNames) {
    // Default length: one loop (2 positions x 16 rows x 4562 frames); default name from SONG.
    ASSERT_EQ(runProcess("cd " + dir_ + " && " + ZUL_PATH + " render song.zul -q").status, 0);
    // 32 rows of 4562 frames are 145984 frames, so 583936 bytes and the header. The command runs
    // inside dir_ because the default name is looked for there.
    EXPECT_EQ(readFile(dir_ + "song.wav").size(), 44 + 2 * 16 * 4562 * 4u);
    ASSERT_EQ(zul("render " + song_ + " --seconds 0.5 -q -o " + dir_ + "half.raw").status, 0);
    // The .raw name alone selects bare frames: half a second at 44100 frames a second is 22050
    // frames, with no 44 bytes on top.
    EXPECT_EQ(readFile(dir_ + "half.raw").size(), 22050 * 4u);
    ASSERT_EQ(zul("render " + song_ + " --loops 2 -q --format raw -o " + dir_ + "two.pcm").status, 0);
    EXPECT_EQ(readFile(dir_ + "two.pcm").size(), 2 * 2 * 16 * 4562 * 4u);
}

TEST_F(ZulCli, RenderKeepsAnExistingFileUnlessForced) {
    writeFile(dir_ + "keep.wav", "precious");
    const test::ProcessResult kept = zul("render " + song_ + " --frames 10 -o " + dir_ + "keep.wav");
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("exists already; give --force"), std::string::npos) << kept.err;
    EXPECT_EQ(readFile(dir_ + "keep.wav"), "precious");
    EXPECT_EQ(zul("render " + song_ + " --frames 10 --force -q -o " + dir_ + "keep.wav").status, 0);
    // Ten frames of 4 bytes after the header, 84 bytes in all, show that the old content was
    // replaced.
    EXPECT_EQ(readFile(dir_ + "keep.wav").size(), 44 + 40u);
}

TEST_F(ZulCli, CheckReportsOkOrTheProblem) {
    const test::ProcessResult ok = zul("check " + song_);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ok\n");

    std::string broken(bytes_.begin(), bytes_.end());
    // This is byte 40 of the image. The offset is tied to the layout of the song built above, so
    // check it again when that song or the image format changes.
    broken[13 + 2 * 13 + 1] = 19;  // route 1's destination
    writeFile(dir_ + "broken.zul", broken);
    const test::ProcessResult bad = zul("check " + dir_ + "broken.zul");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, dir_ + "broken.zul: route 1: destination 19 is beyond the 2 modules\n");
    EXPECT_EQ(zul("render " + dir_ + "broken.zul -o " + dir_ + "never.wav").status, 1);
    // Even a WAV header without frames would make this fail.
    EXPECT_EQ(readFile(dir_ + "never.wav"), "");  // nothing is rendered from an invalid image

    const test::ProcessResult missing = zul("check " + dir_ + "nothing.zul");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing.zul: cannot open it"), std::string::npos);
}

TEST_F(ZulCli, WrongUsageExitsWithTwo) {
    // Status 2 is for a command line that cannot be understood: no command, two lengths at once,
    // an unknown format, one argument too many, an unknown command or option. A well-formed option
    // with a value out of range gives 1, as the next test shows.
    for (const char* args : {"", "render --frames 1 --seconds 1", "render --format mp3", "info a b", "frobnicate",
                             "render --bogus"})
        EXPECT_EQ(zul(args).status, 2) << args;
    for (const char* args : {"--help", "render --help", "info --help", "check --help"})
        EXPECT_EQ(zul(args).status, 0) << args;
}

TEST_F(ZulCli, RenderLengthsOutOfRangeAreRefusedByName) {
    // The song's loop is 2 x 16 x 4562 = 145984 frames.
    const struct {
        // The three limits are one cap of 2^44 = 17592186044416 frames. Divided by the loop's
        // 145984 frames it gives 120507631 whole loops, and by 44100 frames a second 398915783
        // whole seconds. A different song length changes only the --loops limit.
        const char* option;
        const char* message;
    } cases[] = {
        {"--frames -1", "--frames must be a whole number of frames from 0 to 17592186044416, not -1\n"},
        {"--frames 17592186044417", "--frames must be a whole number of frames from 0 to 17592186044416, not 17592186044417\n"},
        {"--frames 99999999999999999999", "--frames must be a whole number of frames from 0 to 17592186044416, not 99999999999999999999\n"},
        {"--frames 1.5", "--frames must be a whole number of frames from 0 to 17592186044416, not 1.5\n"},
        {"--loops -1", "--loops must be a whole number from 0 to 120507631 for this song, not -1\n"},
        {"--loops 120507632", "--loops must be a whole number from 0 to 120507631 for this song, not 120507632\n"},
        {"--seconds nan", "--seconds must be a number of seconds from 0 to 398915783, not nan\n"},
        {"--seconds inf", "--seconds must be a number of seconds from 0 to 398915783, not inf\n"},
        {"--seconds -0.5", "--seconds must be a number of seconds from 0 to 398915783, not -0.5\n"},
        {"--seconds 1e300", "--seconds must be a number of seconds from 0 to 398915783, not 1e300\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult result = zul("render -q --format raw -o - " + song_ + " " + c.option);
        EXPECT_EQ(result.status, 1) << c.option;
        // The whole of standard error is compared, so the value must be repeated as typed, even
        // one too large for 64 bits, and nothing else may be printed.
        EXPECT_EQ(result.err, c.message) << c.option;
        EXPECT_EQ(result.out, "") << c.option;
    }
    // 0.001 seconds are 44.1 frames, which come out as 44 whole ones.
    EXPECT_EQ(zul("render -q --format raw -o - " + song_ + " --seconds 0.001").out.size(), 44 * 4u);
}

TEST_F(ZulCli, VersionAndHelpOfEachCommand) {
    const test::ProcessResult version = zul("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(version.out.rfind("zul ", 0), 0u) << version.out;
    EXPECT_EQ(zul("-V").out, version.out);
    EXPECT_EQ(zul("help").out, zul("--help").out);
    EXPECT_NE(zul("help").out.find("--loop"), std::string::npos) << "the composer's way of working";
    for (const char* command : {"render", "play", "build"}) {
        const test::ProcessResult help = zul(std::string("help ") + command);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out, zul(std::string(command) + " --help").out) << command;
    }
    // A mistyped command is named, with the commands there are.
    const struct {
        // Asking for help on an unknown command gives 1, while running one gives 2, with or
        // without a file after it. The message starts the same way in all three.
        const char* args;
        int status;
    } unknown[] = {{"help frobnicate", 1}, {"frobnicate", 2}, {"frobnicate song.zul", 2}};
    for (const auto& c : unknown) {
        const test::ProcessResult result = zul(c.args);
        EXPECT_EQ(result.status, c.status) << c.args;
        EXPECT_EQ(result.err.rfind("there is no command frobnicate; the commands are render, info", 0), 0u) << result.err;
    }
}

TEST_F(ZulCli, OutputsZulCannotWriteAreRefusedBeforeAnythingIsWritten) {
    const struct {
        std::string command;
        // A fragment of the error, not all of it. The .MP3 case also shows that the extension is
        // matched and reported in lower case.
        std::string message;
    } cases[] = {
        {"render " + song_ + " -o " + dir_ + "out.flac", ": zul render writes WAV (.wav) or bare 16-bit stereo frames"},
        {"render " + song_ + " -o " + dir_ + "out.MP3", ", not mp3 files"},
        {std::string("build " ZUL_SOURCE_DIR "/songs/examples/small-hours.ksong -o ") + dir_ + "out.wav",
         ": zul build writes a song image (.zul), not wav files"},
        {"dump " + song_ + " -o " + dir_ + "out.ogg", ": zul dump writes song source (.ksong), not ogg files"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult result = zul(c.command);
        EXPECT_EQ(result.status, 1) << c.command;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // ls -A lists hidden files too, so a temporary file left behind would show. This has to come
    // before the last render, which does create a file.
    EXPECT_EQ(runProcess("ls -A " + dir_).out, "song.zul\n");
    // Named explicitly, any format goes to any name.
    EXPECT_EQ(zul("render " + song_ + " -q --frames 10 --format wav -o " + dir_ + "out.mp3").status, 0);
}

TEST_F(ZulCli, SoundAndImagesAreNotWrittenToATerminal) {
    for (const std::string& command :
         {"render " + song_ + " --frames 10 -o -", std::string("build " ZUL_SOURCE_DIR "/songs/examples/small-hours.ksong -o -")}) {
        // script gives the command a terminal for its standard output.
        const test::ProcessResult result = runProcess("script -qec '" + std::string(ZUL_PATH) + " " + command + "' /dev/null");
        // The command's standard error goes to the same terminal, and script copies all of that to
        // its own standard output, so the message is looked for in out and not in err.
        EXPECT_NE(result.out.find("standard output is a terminal"), std::string::npos) << command << ": " << result.out;
        EXPECT_EQ(result.out.find("RIFF"), std::string::npos) << command;
    }
}

TEST_F(ZulCli, InfoShowsModulesRoutesAndTracks) {
    // The expected texts include the spaces between columns, so a change to the table's layout
    // needs a change here.
    const test::ProcessResult info = zul("info " + song_);
    ASSERT_EQ(info.status, 0) << info.err;
    // An image's modules and tracks go by the names zul dump gives them.
    for (const char* text : {"2 modules, 3 routes, 1 tracks", "  1  gen1    Generator", "  2  delay2  Delay", "gen1 -> delay2",
                             "delay2 -> master", "  1  t1     gen1", "4562 frames a row"})
        EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
}

}  // namespace
}  // namespace kel
