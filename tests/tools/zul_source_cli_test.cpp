// zul build and zul dump as users run them, and the other commands reading
// song source where they read an image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "tests/support/process.h"
#include "tests/support/song_builder.h"
#include "tests/tools/sound_fixture.h"
#include "tools/song_format/song_source_builder.h"

namespace kel {
namespace {

using test::readFile;
using test::runProcess;
using test::writeFile;

const char* const kSource = R"(tempo 580
volume 30000
module tone Generator
  envelope 0 rows 2 points 0:127 127:0
  initial 17 0 127 0 127 127 0 127 0 127 0 0 127 127 0 0
  columns note
  pattern
    A-4
    .
    .
    .
    C-5
    .
    .
    .
    E-5
    .
    .
    .
    A-5
    .
    .
    .
route tone -> master gain 0.5
track melody tone
order
0: 0 *2
)";

// Each test runs the real zul program in a folder of its own that starts with song.ksong holding
// kSource. Tests that need another song overwrite source_.
class ZulSource : public ::testing::Test {
protected:
    // The folder carries the name of the running test, so two tests of this fixture never write to
    // the same files. It is emptied first because files left by an earlier run would break the
    // tests that compare the whole folder listing.
    void SetUp() override {
        dir_ = ::testing::TempDir() + "zul_source_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        source_ = dir_ + "song.ksong";
        writeFile(source_, kSource);
    }
    // The arguments go into a command line as they are, without quotes, so a path with a space in
    // it would split into two arguments.
    test::ProcessResult zul(const std::string& args) { return runProcess(std::string(ZUL_PATH) + " " + args); }
    // readFile and the captured output are strings, so image bytes are turned into one to be
    // compared with them, zero bytes included.
    static std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    std::string dir_, source_;
};

// The expected bytes come from calling buildSongSource in this process, so the test shows that the
// command adds nothing to the library's image and loses nothing of it.
TEST_F(ZulSource, BuildWritesTheCheckedImage) {
    const zul::BuiltSong expected = zul::buildSongSource(kSource);
    ASSERT_FALSE(expected.error);
    const test::ProcessResult built = zul("build " + source_);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(readFile(dir_ + "song.zul"), bytesOf(expected.image));  // the default name
    // The name after -o is used as given, and the check below then accepts an image whose name
    // does not end in .zul.
    ASSERT_EQ(zul("build " + source_ + " -o " + dir_ + "other.img").status, 0);
    EXPECT_EQ(readFile(dir_ + "other.img"), bytesOf(expected.image));
    EXPECT_EQ(zul("check " + dir_ + "other.img").out, "ok\n");
}

TEST_F(ZulSource, BuildErrorsNameTheSpotAndWriteNothing) {
    writeFile(source_, std::string(kSource) + "route tone -> tone\n");
    const test::ProcessResult built = zul("build " + source_ + " -o " + dir_ + "out.zul");
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, source_ + ":28:1: route tone -> tone closes a cycle of routes\n");
    // The listing shows the source alone: neither out.zul nor the default song.zul may be left
    // behind after a failed build.
    EXPECT_EQ(runProcess("ls " + dir_).out, "song.ksong\n");

    // The other commands report source errors the same way.
    for (const char* command : {"check", "render -q --frames 10"}) {
        const test::ProcessResult result = zul(std::string(command) + " " + source_);
        EXPECT_EQ(result.status, 1) << command;
        // Comparing with the text of the build, not with a second literal, keeps the wording, the
        // path and the position the same for all three commands.
        EXPECT_EQ(result.err, built.err) << command;
    }
    EXPECT_EQ(zul("build " + dir_ + "missing.ksong").status, 1);
}

TEST_F(ZulSource, DumpThenBuildGivesTheSameBytes) {
    // An image made by hand, not by zul build.
    test::SongBuilder song;
    // The order length of 2 matches the two entries given to the track below.
    song.orderLength = 2;
    test::ModuleSpec shaper{1, 0, 4, 0, {2, 84, 0, 0}, {test::repeatRow({1, 2, 3, 255})}, {}};
    song.addModule(shaper);
    song.addRoute(1, 0, 1000, 5000);
    song.addTrack(1, {16, 2});
    const std::vector<uint8_t> image = song.build();
    writeFile(dir_ + "hand.zul", bytesOf(image));
    ASSERT_EQ(zul("dump " + dir_ + "hand.zul -o " + dir_ + "hand.ksong").status, 0);
    ASSERT_EQ(zul("build " + dir_ + "hand.ksong -o " + dir_ + "again.zul").status, 0);
    // The whole image must come back byte for byte, so a value that the dump rounded or left out
    // would show here.
    EXPECT_EQ(readFile(dir_ + "again.zul"), bytesOf(image));
    // This song names no sample files, so the dump has no paths to adapt and its text is the same
    // on standard output as in a file.
    EXPECT_EQ(zul("dump " + dir_ + "hand.zul").out, readFile(dir_ + "hand.ksong"));

    // The embedded song, through standard output.
    ASSERT_EQ(runProcess(std::string(ZUL_PATH) + " dump > " + dir_ + "embedded.ksong").status, 0);
    // Only the status is checked: the embedded song's dump must be source that builds.
    ASSERT_EQ(zul("build " + dir_ + "embedded.ksong -o -").status, 0);
}

TEST_F(ZulSource, RenderAndInfoReadSource) {
    const zul::BuiltSong image = zul::buildSongSource(kSource);
    // By the row length used in the last test of this file, a row at tempo 580 is 2646000 / 580,
    // about 4562 frames, so 5000 frames reach into the second row.
    const test::ProcessResult raw = zul("render " + source_ + " --frames 5000 --format raw -o - -q");
    ASSERT_EQ(raw.status, 0) << raw.err;
    OfflineRender renderer(test::imageOf(image.image));
    // A frame is two 16-bit samples, left and right, so 5000 frames are 10000 samples and 20000
    // bytes of raw output.
    std::vector<int16_t> expected(2 * 5000);
    renderer.render(expected.data(), 5000);
    // The size is asserted before the memcmp, which reads raw.out.size() bytes from both buffers
    // and would run past the end of expected if the output were longer.
    ASSERT_EQ(raw.out.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(raw.out.data(), expected.data(), raw.out.size()), 0);
    const test::ProcessResult info = zul("info " + source_);
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("1 modules, 1 routes, 1 tracks"), std::string::npos) << info.out;
}

// A source keeps its names and sample lines through zul dump (its files named
// from where the dump goes), and zul info shows its names.
TEST_F(ZulSource, DumpAndInfoKeepTheSourcesNames) {
    std::string text = kSource;
    text.replace(text.find("  pattern\n"), 10, "  pattern riff\n");
    // A replacement of length 0 inserts the text before the route line. The new module therefore
    // comes second, after tone, while its route comes first, ahead of the route of tone. The
    // numbers expected from zul info below follow from this.
    text.replace(text.find("route tone"), 0, "module drums Sampler\n  sample 3 \"kit/low.wav\"\n  initial 0\nroute drums -> master\n");
    text.replace(text.find("0: 0 *2"), 7, "0: riff *2");
    writeFile(source_, text);
    runProcess("mkdir -p '" + dir_ + "kit' '" + dir_ + "out'");
    zul::test::writeSound(dir_ + "kit/low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, zul::test::fullScale({1, 2, 3}));

    // On standard output the sample keeps the path written in the source, kit/low.wav.
    const test::ProcessResult dumped = zul("dump " + source_);
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    for (const char* kept : {"module tone Generator", "module drums Sampler\n  sample 3 \"kit/low.wav\"\n", "pattern 0 riff",
                             "route tone -> master", "track melody tone", "\n0:   riff\n"})
        EXPECT_NE(dumped.out.find(kept), std::string::npos) << kept << "\n" << dumped.out;
    EXPECT_EQ(zul::buildSongSource(dumped.out).image, zul::buildSongSource(text).image);
    ASSERT_EQ(zul("dump " + source_ + " -o " + dir_ + "out/again.ksong").status, 0);
    // This dump lies one folder deeper than the source, so the same recording has to be named
    // through the parent folder.
    EXPECT_NE(readFile(dir_ + "out/again.ksong").find("sample 3 \"../kit/low.wav\""), std::string::npos);
    EXPECT_EQ(zul("render -q --format raw -o - " + dir_ + "out/again.ksong").out, zul("render -q --format raw -o - " + source_).out);

    const test::ProcessResult info = zul("info " + source_);
    ASSERT_EQ(info.status, 0) << info.err;
    // The module drums has number 2 and the route of tone has number 2 as well, because of where
    // the text was inserted above. The spaces are part of the match, so a change of column widths
    // in zul info needs a change here.
    for (const char* named : {"  1  tone    Generator", "  2  drums   Sampler", "  2  tone -> master", "  1  melody  tone",
                              "  drums      3"})
        EXPECT_NE(info.out.find(named), std::string::npos) << named << "\n" << info.out;
}

// "-" reads the song from standard input, as -o - writes standard output.
TEST_F(ZulSource, DashReadsTheSongFromStandardInput) {
    for (const std::string command : {"check", "dump", "render -q --frames 5000 --format raw -o -"}) {
        const test::ProcessResult piped = runProcess(std::string(ZUL_PATH) + " " + command + " - < " + source_);
        ASSERT_EQ(piped.status, 0) << command << ": " << piped.err;
        // EXPECT_TRUE on the comparison, where EXPECT_EQ would print both outputs on a mismatch,
        // and for render those are raw audio.
        EXPECT_TRUE(piped.out == zul(command + " " + source_).out) << command;
    }
    // Here the input is a real pipe, which cannot be rewound, whereas the runs above redirect a
    // file.
    const test::ProcessResult info = runProcess("cat " + source_ + " | " + ZUL_PATH + " info -");
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix. The same test is used for messages further down.
    EXPECT_EQ(info.out.rfind("standard input: ", 0), 0u) << info.out;
    // Without a file name, render and build have nothing to derive an output name from, and play
    // already needs standard input for its keys.
    const struct {
        const char* command;
        const char* message;
    } refused[] = {
        {"render -", "the song comes from standard input: name the output with -o FILE"},
        {"build -", "the source comes from standard input: name the image with -o FILE"},
        {"play -", "zul play reads its keys from standard input: give the song as a file"},
    };
    for (const auto& c : refused) {
        const test::ProcessResult result = runProcess(std::string(ZUL_PATH) + " " + c.command + " < " + source_);
        EXPECT_EQ(result.status, 1) << c.command;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
    // The value starts at column 7, after the five letters of tempo and a space, and "standard
    // input" stands where the path would be.
    const test::ProcessResult broken = runProcess("echo 'tempo 58x' | " + std::string(ZUL_PATH) + " check -");
    EXPECT_EQ(broken.err, "standard input:1:7: tempo must be a number, not \"58x\"\n");
}

// A warning of the source stays with every command that builds it, --quiet too.
TEST_F(ZulSource, WarningsAreShownByEveryCommandThatBuilds) {
    std::string text = kSource;
    // The 28 characters replaced end with the seventh value of the initial line, which goes from 0
    // to 100. The columns line lists only note, so that level is never used and the source earns a
    // warning.
    text.replace(text.find("initial 17 0 127 0 127 127 0"), 28, "initial 17 0 127 0 127 127 100");
    writeFile(source_, text);
    for (const std::string command : {"check", "build -o /dev/null", "render -q --frames 10 -o /dev/null"}) {
        const test::ProcessResult result = zul(command + " " + source_);
        EXPECT_EQ(result.status, 0) << command << ": " << result.err;
        EXPECT_EQ(result.err, source_ + ":6:3: warning: module tone: its initial vol 100 is never heard: these columns "
                                        "leave vol out, so every row sets it to 255 (full level); add vol to them to keep "
                                        "a level\n")
            << command;
    }
}

// Runs five broken sources through five commands and expects the same message from each, with the
// source path in front. The byte-order mark takes up no column: 58x is still reported at column 7.
// The text with a zero byte is given its length, 23, because a plain literal would end at that
// byte.
TEST_F(ZulSource, LexicalErrorsAreSourceErrorsForEveryCommand) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"signature \"ab\n", ":1:11: the quoted text has no closing '\"'"},
        {"tempo 580\nvolume 3\x01\n", ":2:9: control character 1 in the text"},
        {std::string("tempo 580\nvolume 3\0 00\n", 23), ":2:9: control character 0 in the text"},
        {"tempo 580\nsignature \"a\x7f\"\n", ":2:13: control character 127 in the text"},
        {"\xEF\xBB\xBFtempo 58x\n", ":1:7: tempo must be a number, not \"58x\""},
    };
    for (const auto& c : cases) {
        writeFile(source_, c.text);
        const std::string out = " -o " + dir_ + "out";
        for (const std::string& command : {"build " + source_ + out, "check " + source_, "info " + source_,
                                           "render -q --frames 1 " + source_ + out, "dump " + source_ + out}) {
            const test::ProcessResult result = zul(command);
            EXPECT_EQ(result.status, 1) << command << " " << c.message;
            EXPECT_EQ(result.err, source_ + c.message + "\n") << command;
        }
    }
    // A byte-order mark before valid source is accepted.
    writeFile(source_, "\xEF\xBB\xBF" + std::string(kSource));
    EXPECT_EQ(zul("check " + source_).out, "ok\n");
}

TEST_F(ZulSource, ProblemsNameModulesAndTracksAsTheSourceDoes) {
    std::string text = kSource;
    text.replace(text.find("0: 0 *2"), 7, "0: 0\n1: =21");
    writeFile(source_, text);
    const test::ProcessResult result = zul("check " + source_);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, source_ + ":28:4: track melody, position 1: entry 21 plays pattern 5, but module tone has 1 patterns\n");
}

// A file that is neither: when its first word is a keyword with a typing
// error, the source error leads, with the line and column.
TEST_F(ZulSource, AFileThatIsNeitherSourceNorImageSaysBoth) {
    std::string text = kSource;
    text.replace(0, 5, "tmepo");
    writeFile(source_, text);
    for (const char* command : {"check ", "render -q -o - --format raw ", "info "}) {
        const test::ProcessResult result = zul(command + source_);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.err.rfind(source_ + ":1:1: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("as a song image: header: "), std::string::npos) << result.err;
    }
    // Words far from every keyword are read as an image, as before.
    writeFile(source_, "hello world, this is not a song\n");
    // With no keyword nearby the message must start with the image error, straight after the path
    // and with no line or column.
    EXPECT_EQ(zul("check " + source_).err.find(source_ + ": header: "), 0u) << zul("check " + source_).err;
}

TEST_F(ZulSource, BuildReadsThroughTheSharedInputReader) {
    const test::ProcessResult folder = zul("build " + dir_);
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, dir_ + ": is a folder, not song source\n");
    // /dev/zero never ends, so the command finishes only if the reader stops at its limit, 256 *
    // 1024 * 1024 = 268435456 bytes.
    const test::ProcessResult endless = zul("build /dev/zero -o " + dir_ + "zero.zul");
    EXPECT_EQ(endless.status, 1);
    EXPECT_EQ(endless.err, "/dev/zero: more than 268435456 bytes is too large for song source (at most 256 MiB)\n");
    // The -A option lists hidden files too, so a temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(runProcess("ls -A " + dir_).out, "song.ksong\n");
}

TEST(ExampleSong, BuildsChecksAndLastsTenToTwentySeconds) {
    const std::string path = std::string(ZUL_SOURCE_DIR) + "/songs/examples/small-hours.ksong";
    const zul::BuiltSong built = zul::buildSongSource(test::readFile(path));
    // The streamed text is evaluated only when the assertion fails, so error is dereferenced only
    // when it is set.
    ASSERT_FALSE(built.error) << zul::sourceErrorText(path, *built.error);
    const SongImage image = test::imageOf(built.image);
    EXPECT_EQ(checkSong(image).text, "");
    const SongHeader h = image.header();
    // An order position lasts 16 rows, and a row lasts 44100 * 60 / tempo frames. At tempo 580
    // that is about 4562 frames a row and 1.66 seconds a position, so 7 to 12 positions would fit
    // the limits below.
    const double seconds = h.orderLength * 16.0 * (44100 * 60 / h.tempo) / 44100.0;
    EXPECT_GE(seconds, 10.0);
    EXPECT_LE(seconds, 20.0);
    // It shows Generators with envelopes, a Delay and a Shaper.
    int generators = 0, delays = 0, shapers = 0;
    for (int k = 0; k < h.moduleCount; ++k) {
        const uint8_t type = image.module(k).type;
        generators += type == 0;
        delays += type == 3;
        shapers += type == 1;
    }
    EXPECT_GE(generators, 2);
    EXPECT_GE(delays, 1);
    EXPECT_GE(shapers, 1);
}

}  // namespace
}  // namespace kel
