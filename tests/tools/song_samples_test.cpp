// The sounds of a song's Samplers: sample lines of the source, --sample
// options on top, one reading per file, the memory bound, the warning for
// keys without a sound, and zul render, info and play using them.
#include "tools/zul/song_files.h"
#include "tools/session/song_samples.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/offline_render.h"
#include "modules/effects/sampler.h"
#include "modules/module_catalog.h"
#include "tests/support/process.h"
#include "tests/support/song_builder.h"
#include "tests/tools/sound_fixture.h"
#include "tools/session/input_error.h"

namespace zul {
namespace {

using kel::test::ProcessResult;
using kel::test::runProcess;
using kel::test::writeFile;
using test::fullScale;
using test::writeSound;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// One Sampler per entry of `keys`: each plays key keys[m] on its first
// pattern row; a Shaper sits in between. Every module goes to the master.
std::vector<uint8_t> samplerSong(const std::vector<uint8_t>& keys) {
    kel::test::SongBuilder song;
    for (uint8_t key : keys) {
        kel::test::ModuleSpec sampler;
        sampler.type = static_cast<uint8_t>(kel::ModuleType::Sampler);
        sampler.fixedBytes = 1;
        sampler.initialRow = {key};
        kel::test::Pattern pattern = kel::test::repeatRow({0xFF});
        pattern[0] = {key};
        sampler.patterns = {pattern};
        const int module = song.addModule(sampler);
        song.addRoute(module, 0, 8192);
        song.addTrack(module, {16});
        kel::test::ModuleSpec shaper;
        shaper.type = static_cast<uint8_t>(kel::ModuleType::Shaper);
        shaper.fixedBytes = 4;
        shaper.initialRow = {1, 32, 0, 0};
        song.addModule(shaper);
    }
    return song.build();
}

SongInput imageInput(const std::vector<uint8_t>& image) {
    SongInput song;
    song.name = "song.zul";
    song.bytes = image;
    return song;
}

// A source with a Sampler `drums` whose one pattern plays key `first` on row
// 0 and key `later` on row 5, at position 1 only; `lines` go in the module.
std::string drumSource(const std::string& lines, int first = 3, int later = 9) {
    std::string rows;
    for (int r = 0; r < 16; ++r) rows += "    " + (r == 0 ? std::to_string(first) : r == 5 ? std::to_string(later) : ".") + "\n";
    return "tempo 580\nmodule drums Sampler\n  initial 0\n" + lines + "  columns key\n  pattern a\n" + rows +
           "route drums -> master gain 0.5\ntrack d drums\norder\n  x\n  a\n  x\n";
}

class SongSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "song_samples_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        writeSound(dir_ + "low.wav", kWav16, 1, 44100, fullScale({1000, 2000, -3000}));
        writeSound(dir_ + "high.wav", kWav16, 1, 44100, fullScale({-8000, 4000}));
    }
    ProcessResult zul(const std::string& args) { return runProcess(std::string(ZUL_PATH) + " " + args); }
    std::string dir_;
};

TEST_F(SongSamplesTest, OptionsGiveEverySamplerEverySound) {
    const std::vector<uint8_t> image = samplerSong({3, 9});
    kel::OfflineRender renderer(kel::test::imageOf(image));
    attachSongSamples(renderer.player(), readSongSamples(imageInput(image), {"3=" + dir_ + "low.wav", "9=" + dir_ + "high.wav"}));
    std::vector<int16_t> out(2 * 4);
    renderer.render(out.data(), 4);
    // Half gain each: low (key 3) from the first Sampler, high (key 9) from the second.
    EXPECT_EQ(out, (std::vector<int16_t>{-3500, -3500, 3000, 3000, -1500, -1500, 0, 0}));

    EXPECT_THROW(readSongSamples(imageInput(image), {"3=" + dir_ + "missing.wav"}), InputError);
    EXPECT_THROW(readSongSamples(imageInput(image), {"300=" + dir_ + "low.wav"}), InputError);
}

TEST_F(SongSamplesTest, EachFileIsReadOnceSharedAndCountedOnceAgainstTheBound) {
    const std::string low = "=" + dir_ + "low.wav", high = "=" + dir_ + "high.wav";  // 6 and 4 bytes of samples
    const std::vector<uint8_t> image = samplerSong({3, 9});
    const SongInput song = imageInput(image);
    const SongSamples samples = readSongSamples(song, {"1" + low, "2" + high, "3" + low, "4" + low}, InputKind::Any, 10);
    ASSERT_EQ(samples.modules.size(), 4u);  // Sampler, Shaper, Sampler, Shaper
    EXPECT_TRUE(samples.modules[1].empty());
    const std::vector<SamplerSound>& first = samples.modules[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].samples, first[2].samples);
    EXPECT_EQ(first[0].samples, first[3].samples);
    EXPECT_EQ(first[0].samples, samples.modules[2][0].samples);
    EXPECT_NE(first[0].samples, first[1].samples);
    EXPECT_EQ(*first[1].samples, (std::vector<int16_t>{-8000, 4000}));
    EXPECT_THROW(readSongSamples(song, {"1" + low, "2" + high}, InputKind::Any, 9), InputError);

    // The Samplers hold the samples themselves, not a copy of them.
    kel::OfflineRender renderer(kel::test::imageOf(image));
    const long before = first[0].samples.use_count();
    attachSongSamples(renderer.player(), samples);
    EXPECT_EQ(first[0].samples.use_count(), before + 6);  // three keys in each Sampler
}

TEST_F(SongSamplesTest, SourceLinesAreRelativeToTheSourceAndOptionsReplaceOrAddKeys) {
    runProcess("mkdir -p '" + dir_ + "song/kit'");
    writeFile(dir_ + "song/beat.ksong", drumSource("  sample 3 \"kit/../../low.wav\"\n  sample 9 \"" + dir_ + "high.wav\"\n"));
    const SongInput song = readCheckedSong(dir_ + "song/beat.ksong");
    const SongSamples fromSource = readSongSamples(song, {});
    ASSERT_EQ(fromSource.modules[0].size(), 2u);
    EXPECT_EQ(fromSource.modules[0][0].file, dir_ + "low.wav");
    EXPECT_EQ(fromSource.modules[0][0].origin, dir_ + "song/beat.ksong:4");
    EXPECT_EQ(*fromSource.modules[0][0].samples, (std::vector<int16_t>{1000, 2000, -3000}));

    const SongSamples replaced = readSongSamples(song, {"3=" + dir_ + "high.wav", "7=" + dir_ + "low.wav"});
    ASSERT_EQ(replaced.modules[0].size(), 3u);  // by key: 3, 7, 9
    EXPECT_EQ(*replaced.modules[0][0].samples, (std::vector<int16_t>{-8000, 4000}));
    EXPECT_EQ(replaced.modules[0][0].origin, "--sample");
    EXPECT_EQ(replaced.modules[0][1].key, 7);
    EXPECT_EQ(replaced.modules[0][2].origin, dir_ + "song/beat.ksong:5");
}

// A sample line's path is taken from the source's folder and resolved as the
// system resolves it: ".." after a link is the parent of where the link
// leads, and after a name that is no folder the path does not open.
TEST_F(SongSamplesTest, SamplePathsAreResolvedAsTheSystemResolvesThem) {
    runProcess("cd '" + dir_ + "' && mkdir -p song/kit far/deep && ln -s ../far/deep song/kitlink && mkfifo song/pipe.wav");
    writeSound(dir_ + "song/near.wav", kWav16, 1, 44100, fullScale({1000, 2000, -3000}));
    writeSound(dir_ + "far/near.wav", kWav16, 1, 44100, fullScale({-8000, 4000}));
    const std::vector<int16_t> beside = {1000, 2000, -3000}, far = {-8000, 4000};
    const struct {
        std::string line;
        std::string file;  // as messages name it
        std::vector<int16_t> sound;
        std::string refusal;  // instead, when it cannot be read
    } cases[] = {
        {"kit/../near.wav", dir_ + "song/near.wav", beside, ""},
        {"./kit/./../near.wav", dir_ + "song/near.wav", beside, ""},
        {"kitlink/../near.wav", dir_ + "song/kitlink/../near.wav", far, ""},
        {"kitlink/../../song/kit/../near.wav", dir_ + "song/kitlink/../../song/near.wav", beside, ""},
        {"missing/../near.wav", "", {}, "song/missing/../near.wav: cannot open it: No such file or directory"},
        {"near.wav/../near.wav", "", {}, "song/near.wav/../near.wav: cannot open it: Not a directory"},
    };
    for (const auto& c : cases) {
        writeFile(dir_ + "song/beat.ksong", drumSource("  sample 3 \"" + c.line + "\"\n"));
        const SongInput song = readCheckedSong(dir_ + "song/beat.ksong");
        try {
            const SongSamples samples = readSongSamples(song, {});
            EXPECT_EQ(samples.modules[0][0].file, c.file) << c.line;
            EXPECT_EQ(*samples.modules[0][0].samples, c.sound) << c.line;
            EXPECT_EQ(c.refusal, "") << c.line;
        } catch (const InputError& e) {
            EXPECT_NE(c.refusal, "") << c.line << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.line << ": " << e.what();
        }
    }
    // A watched song reads only regular files: a FIFO is refused at once.
    writeFile(dir_ + "song/beat.ksong", drumSource("  sample 3 \"pipe.wav\"\n"));
    const SongInput watched = readCheckedSong(dir_ + "song/beat.ksong", InputKind::Regular);
    try {
        readSongSamples(watched, {}, InputKind::Regular);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), dir_ + "song/beat.ksong:4:12: " + dir_ +
                                             "song/pipe.wav: is a FIFO, not a regular file, so it is not read as a sound file");
    }
}

TEST_F(SongSamplesTest, AKeyWithoutASoundIsNamedOnceWithItsFirstPositionAndRow) {
    writeFile(dir_ + "beat.ksong", drumSource("  sample 3 \"low.wav\"\n", 3, 9) );
    const SongInput song = readCheckedSong(dir_ + "beat.ksong");
    const std::vector<std::string> warnings = missingSoundWarnings(song, readSongSamples(song, {}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "module 1 (drums), a Sampler, has no sound for key 9, which its patterns play first at position 1, row 5; "
                           "it stays silent there");
    EXPECT_TRUE(missingSoundWarnings(song, readSongSamples(song, {"9=" + dir_ + "high.wav"})).empty());

    // zul render says it and renders all the same; --quiet, which hides the
    // summary, keeps this warning of silence.
    const std::string render = "render " + dir_ + "beat.ksong --frames 100 --format raw -o /dev/null";
    const ProcessResult said = zul(render);
    EXPECT_EQ(said.status, 0) << said.err;
    EXPECT_EQ(said.err.find("warning: " + warnings[0] + "\n"), 0u) << said.err;
    const ProcessResult quiet = zul(render + " -q");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "warning: " + warnings[0] + "\n");
}

// The files the composer had: a 24-bit stereo WAV at 48 kHz and a FLAC.
TEST_F(SongSamplesTest, ASourceWithSampleLinesRendersAsItsImageWithOptions) {
    std::vector<int32_t> stereo;
    for (int32_t v : test::sine(500.0, 48000, 0.1)) stereo.insert(stereo.end(), {v, -v / 2});
    writeSound(dir_ + "pad 48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, stereo);
    writeSound(dir_ + "hat.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, test::sine(3000.0, 44100, 0.05));
    runProcess("mkdir -p '" + dir_ + "src'");
    writeFile(dir_ + "src/beat.ksong", drumSource("  sample 3 \"../pad 48k.wav\"\n  sample 9 \"../hat.flac\"\n"));

    ASSERT_EQ(zul("build " + dir_ + "src/beat.ksong -o " + dir_ + "beat.zul").status, 0);
    const std::string frames = " --frames 80000 --format raw -o - -q";
    const ProcessResult image = zul("render " + dir_ + "beat.zul" + frames + " --sample '3=" + dir_ + "pad 48k.wav' --sample 9=" +
                                    dir_ + "hat.flac");
    // From another working folder: the paths are the source's.
    const ProcessResult source = runProcess("cd / && " + std::string(ZUL_PATH) + " render " + dir_ + "src/beat.ksong" + frames);
    ASSERT_EQ(image.status, 0) << image.err;
    ASSERT_EQ(source.status, 0) << source.err;
    ASSERT_EQ(source.out.size(), 80000u * 4);
    EXPECT_EQ(source.out, image.out);
    // Key 3 sounds from position 1 (row 0) for 0.1 s, key 9 from row 5.
    const auto* frame = reinterpret_cast<const int16_t*>(source.out.data());
    const size_t rowFrames = 44100 * 60 / 580;
    EXPECT_EQ(frame[2 * (16 * rowFrames - 1)], 0);
    EXPECT_NE(frame[2 * (16 * rowFrames + 20)], 0);
    EXPECT_EQ(frame[2 * (16 * rowFrames + 4410 + 10)], 0);  // its 4410 samples are over
}

TEST_F(SongSamplesTest, InfoListsEachSamplersKeysWithLengthAndOrigin) {
    writeFile(dir_ + "beat.ksong", drumSource("  sample 3 \"low.wav\"\n"));
    const ProcessResult info = zul("info " + dir_ + "beat.ksong --sample 9=" + dir_ + "high.wav");
    ASSERT_EQ(info.status, 0) << info.err;
    const size_t at = info.out.find("\nsamples\n");
    ASSERT_NE(at, std::string::npos) << info.out;
    EXPECT_EQ(info.out.substr(at),
              "\nsamples\n"
              "  module   key    samples   seconds  file (named at)\n"
              "  drums      3          3     0.000  " + dir_ + "low.wav (" + dir_ + "beat.ksong:4)\n"
              "  drums      9          2     0.000  " + dir_ + "high.wav (--sample)\n");
    EXPECT_EQ(info.err, "");  // info does not warn

    const std::vector<uint8_t> image = samplerSong({3, 9});
    writeFile(dir_ + "song.zul", std::string(image.begin(), image.end()));
    const ProcessResult bare = zul("info " + dir_ + "song.zul");
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.out.find("\n  sampler1  no sounds\n  sampler3  no sounds\n"), std::string::npos) << bare.out;
}

TEST_F(SongSamplesTest, ZulRenderPlaysTheSoundsAndRefusesBadFiles) {
    const std::vector<uint8_t> image = samplerSong({3});
    writeFile(dir_ + "song.zul", std::string(image.begin(), image.end()));
    const std::string render = "render " + dir_ + "song.zul --frames 5 --format raw -o - -q";

    const ProcessResult played = zul(render + " --sample 3=" + dir_ + "low.wav");
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<int16_t> expected = {500, 500, 1000, 1000, -1500, -1500, 0, 0, 0, 0};
    ASSERT_EQ(played.out.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(played.out.data(), expected.data(), played.out.size()), 0);

    writeFile(dir_ + "words.wav", "some words, not a sound");
    const ProcessResult bad = zul(render + " --sample 3=" + dir_ + "words.wav");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind(dir_ + "words.wav: it is not a sound file zul can read (", 0), 0u) << bad.err;

    const ProcessResult badKey = zul(render + " --sample 300=" + dir_ + "low.wav");
    EXPECT_EQ(badKey.status, 2);
    EXPECT_NE(badKey.err.find("not a number from 1 to 254"), std::string::npos) << badKey.err;

    // A file a sample line names is reported at that line, like every source error.
    writeFile(dir_ + "beat.ksong", drumSource("  sample 3 \"missing.wav\"\n"));
    for (const char* command : {"render -q -o /dev/null ", "info ", "play "}) {
        const ProcessResult missing = zul(command + dir_ + "beat.ksong");
        EXPECT_EQ(missing.status, 1) << command;
        EXPECT_EQ(missing.err, dir_ + "beat.ksong:4:12: " + dir_ + "missing.wav: cannot open it: No such file or directory\n")
            << command;
    }

    const ProcessResult play = zul("play " + dir_ + "song.zul --sample 3=" + dir_ + "words.wav");
    EXPECT_EQ(play.status, 1);
    EXPECT_EQ(play.err.rfind(dir_ + "words.wav: it is not a sound file", 0), 0u) << play.err;
}

}  // namespace
}  // namespace zul
