// --sample KEY=FILE: the option's form, attaching to every Sampler, and zul
// render playing the sounds.
#include "tools/zul/sample_option.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/offline_render.h"
#include "modules/effects/sampler.h"
#include "modules/module_catalog.h"
#include "tests/support/process.h"
#include "tests/support/song_builder.h"
#include "tools/zul/zul_error.h"

namespace zul {
namespace {

using kel::test::runProcess;
using kel::test::writeFile;

TEST(SampleOption, TakesKeyEqualsFileWithKeysFrom1To254) {
    EXPECT_EQ(sampleOptionProblem("1=kick.wav"), "");
    EXPECT_EQ(sampleOptionProblem("254=dir/a=b.wav"), "");
    EXPECT_EQ(parseSampleOption("007=a=b.wav").key, 7);
    EXPECT_EQ(parseSampleOption("254=dir/a=b.wav").file, "dir/a=b.wav");
    for (const char* bad : {"0=a.wav", "255=a.wav", "99999999999999=a.wav", "-1=a.wav", "1x=a.wav", "=a.wav", "1=",
                            "kick.wav", ""}) {
        EXPECT_NE(sampleOptionProblem(bad), "") << bad;
        EXPECT_THROW(parseSampleOption(bad), InputError) << bad;
    }
}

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

std::string wavFile(const std::vector<int16_t>& samples) {
    std::string data;
    for (int16_t s : samples) data += {static_cast<char>(s & 0xFF), static_cast<char>((s >> 8) & 0xFF)};
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string fmt = std::string("\x01\x00\x01\x00", 4) + u32(44100) + u32(88200) + std::string("\x02\x00\x10\x00", 4);
    return "RIFF" + u32(static_cast<uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) + fmt + "data" +
           u32(static_cast<uint32_t>(data.size())) + data;
}

class SampleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "sample_option_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        writeFile(dir_ + "low.wav", wavFile({1000, 2000, -3000}));
        writeFile(dir_ + "high.wav", wavFile({-8000, 4000}));
    }
    std::string dir_;
};

TEST_F(SampleFiles, AttachesEverySoundToEverySampler) {
    const std::vector<uint8_t> image = samplerSong({3, 9});
    kel::OfflineRender renderer(kel::test::imageOf(image));
    EXPECT_EQ(attachSampleFiles(renderer.player(), {"3=" + dir_ + "low.wav", "9=" + dir_ + "high.wav"}), 2);
    std::vector<int16_t> out(2 * 4);
    renderer.render(out.data(), 4);
    // Half gain each: low (key 3) from the first Sampler, high (key 9) from the second.
    EXPECT_EQ(out, (std::vector<int16_t>{-3500, -3500, 3000, 3000, -1500, -1500, 0, 0}));

    EXPECT_THROW(attachSampleFiles(renderer.player(), {"3=" + dir_ + "missing.wav"}), InputError);
    EXPECT_EQ(attachSampleFiles(renderer.player(), {}), 2);  // an empty table: silence
}

TEST_F(SampleFiles, EachFileIsReadOnceSharedAndCountedOnceAgainstTheBound) {
    const std::string low = "=" + dir_ + "low.wav", high = "=" + dir_ + "high.wav";  // 6 and 4 bytes of samples
    const std::vector<kel::SampleSound> sounds = readSampleSounds({"1" + low, "2" + high, "3" + low, "4" + low}, 10);
    ASSERT_EQ(sounds.size(), 4u);
    EXPECT_EQ(sounds[0].samples, sounds[2].samples);
    EXPECT_EQ(sounds[0].samples, sounds[3].samples);
    EXPECT_NE(sounds[0].samples, sounds[1].samples);
    EXPECT_EQ(*sounds[1].samples, (std::vector<int16_t>{-8000, 4000}));
    EXPECT_THROW(readSampleSounds({"1" + low, "2" + high}, 9), InputError);

    // Both Samplers hold the samples themselves, not a copy of them: three keys
    // here and three in each Sampler.
    const std::vector<uint8_t> image = samplerSong({3, 9});
    kel::OfflineRender renderer(kel::test::imageOf(image));
    ASSERT_EQ(attachSampleSounds(renderer.player(), sounds), 2);
    EXPECT_EQ(sounds[0].samples.use_count(), 9);
}

TEST_F(SampleFiles, ZulRenderPlaysTheSoundsAndRefusesBadFiles) {
    const std::vector<uint8_t> image = samplerSong({3});
    writeFile(dir_ + "song.zul", std::string(image.begin(), image.end()));
    const std::string render = std::string(ZUL_PATH) + " render " + dir_ + "song.zul --frames 5 --format raw -o - -q";

    const kel::test::ProcessResult played = runProcess(render + " --sample 3=" + dir_ + "low.wav");
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<int16_t> expected = {500, 500, 1000, 1000, -1500, -1500, 0, 0, 0, 0};
    ASSERT_EQ(played.out.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(played.out.data(), expected.data(), played.out.size()), 0);

    std::string stereoFile = wavFile({1, 2, 3, 4});
    stereoFile[22] = 2;  // channel count
    writeFile(dir_ + "stereo.wav", stereoFile);
    const kel::test::ProcessResult stereo = runProcess(render + " --sample 3=" + dir_ + "stereo.wav");
    EXPECT_EQ(stereo.status, 1);
    EXPECT_EQ(stereo.err, dir_ + "stereo.wav: it has 2 channels, but --sample takes 16-bit PCM mono WAV files only\n");

    const kel::test::ProcessResult badKey = runProcess(render + " --sample 300=" + dir_ + "low.wav");
    EXPECT_EQ(badKey.status, 2);
    EXPECT_NE(badKey.err.find("not a number from 1 to 254"), std::string::npos) << badKey.err;
}

}  // namespace
}  // namespace zul
