// Sound files converted to what a Sampler plays: 16-bit mono at 44,100 Hz,
// the same samples on every run.
#include "tools/zul/song_files.h"
#include "tools/session/sample_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/process.h"
#include "tests/tools/sound_fixture.h"
#include "tools/session/input_error.h"

namespace zul {
namespace {

using test::fullScale;
using test::writeSound;

constexpr uint64_t kPlenty = 1 << 24;

class SampleFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "sample_file_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        kel::test::runProcess("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    }
    std::string refusal(const std::string& path, uint64_t maxSamples = kPlenty) {
        try {
            readSampleFile(path, maxSamples);
        } catch (const InputError& e) {
            return e.what();
        }
        return "(accepted)";
    }
    std::string dir_;
};

// Values in 16-bit units; a sample of x + 0.5 rounds to the even neighbour.
TEST_F(SampleFile, EveryDepthAndLayoutAt44100IsConvertedExactly) {
    const std::vector<int16_t> sixteen = {0, 1, -1, 32767, -32768, 12345};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int format;
        int channels;
        std::vector<int32_t> ints;  // full-scale 32-bit values, or
        std::vector<float> floats;  // float samples
        std::vector<int16_t> expected;
    } cases[] = {
        {"16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, fullScale({0, 1, -1, 32767, -32768, 12345}), {}, sixteen},
        {"8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, fullScale({0, 256, -256, 32512, -32768}), {}, {0, 256, -256, 32512, -32768}},
        // 24 bits: 1.5, 2.5, -1.5 and -2.5 units, the largest and smallest values.
        {"24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, {384 << 8, 640 << 8, -384 * 256, -640 * 256, 0x7FFFFF00, INT32_MIN},
         {}, {2, 2, -2, -2, 32767, -32768}},
        {"32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, {0x18000, 0x28000, 0x7FFFFFFF, INT32_MIN, -0x18000, 0x12345678},
         {}, {2, 2, 32767, -32768, -2, 4660}},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, {},
         {0.5f, -0.5f, 1.5f, -2.0f, 1.5f / 32768, nan, 0.999f}, {16384, -16384, 32767, -32768, 2, 0, 32735}},
        // Stereo: the mean of the two channels.
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, fullScale({100, 300, 1, 2, 3, 4, -1, -2, 32767, 32767, -32768, -32768}),
         {}, {200, 2, 4, -2, 32767, -32768}},
        {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, fullScale({3, 6, 9, -1, 0, 0}), {}, {6, 0}},
        {"16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, fullScale({0, 1, -1, 32767, -32768, 12345}), {}, sixteen},
        {"24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, {384 << 8, -640 * 256}, {}, {2, -2}},
    };
    for (const auto& c : cases) {
        const std::string path = dir_ + c.name;
        if (c.floats.empty())
            writeSound(path, c.format, c.channels, 44100, c.ints);
        else
            writeSound(path, c.format, c.channels, 44100, c.floats);
        EXPECT_EQ(readSampleFile(path, kPlenty), c.expected) << c.name;
    }
}

// The frequency of a sine from its rising zero crossings between 0.1 s and
// 0.9 s, each placed between its two samples.
double measuredHertz(const std::vector<int16_t>& s) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t n = 4410; n + 1 < 39690 && n + 1 < s.size(); ++n)
        if (s[n] < 0 && s[n + 1] >= 0) {
            const double at = static_cast<double>(n) + static_cast<double>(-s[n]) / (s[n + 1] - s[n]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    return (crossings - 1) * 44100.0 / (last - first);
}

TEST_F(SampleFile, OtherRatesAreResampledToTheSamePitchAndLength) {
    for (const int rate : {22050, 48000, 32000, 96000}) {
        const std::string path = dir_ + std::to_string(rate) + ".wav";
        writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, rate, test::sine(1000.0, rate, 1.0));
        const std::vector<int16_t> sound = readSampleFile(path, kPlenty);
        EXPECT_EQ(sound.size(), 44100u) << rate;  // one second
        EXPECT_NEAR(measuredHertz(sound), 1000.0, 0.01) << rate;
        int16_t peak = 0;
        for (size_t n = 4410; n < 39690; ++n) peak = std::max(peak, sound[n]);
        EXPECT_NEAR(peak, 8192, 10) << rate;
        // The same file gives the same samples.
        EXPECT_EQ(readSampleFile(path, kPlenty), sound) << rate;
    }
    // A stereo FLAC at 48 kHz: both channels the same sine, so the mean is that sine.
    std::vector<int32_t> stereo;
    for (int32_t v : test::sine(440.0, 48000, 1.0)) stereo.insert(stereo.end(), {v & ~0xFFFF, v & ~0xFFFF});
    writeSound(dir_ + "stereo48k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, stereo);
    const std::vector<int16_t> sound = readSampleFile(dir_ + "stereo48k.flac", kPlenty);
    EXPECT_EQ(sound.size(), 44100u);
    EXPECT_NEAR(measuredHertz(sound), 440.0, 0.01);
}

// A NaN or an infinity in a file at another rate is made finite before the
// resampler (NaN 0, infinities full scale), so it changes what one sample
// would, not the resampler's whole filter length around it.
TEST_F(SampleFile, NonFiniteValuesAtAnotherRateCostOneSample) {
    std::vector<float> clean;
    for (int32_t v : test::sine(1000.0, 48000, 0.2)) clean.push_back(static_cast<float>(v) / 2147483648.0f);
    std::vector<float> broken = clean;
    broken[1000] = std::numeric_limits<float>::quiet_NaN();
    broken[3000] = std::numeric_limits<float>::infinity();
    broken[5000] = -std::numeric_limits<float>::infinity();
    clean[1000] = 0.0f;
    clean[3000] = 1.0f;
    clean[5000] = -1.0f;
    writeSound(dir_ + "broken.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, broken);
    writeSound(dir_ + "clean.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, clean);
    EXPECT_EQ(readSampleFile(dir_ + "broken.wav", kPlenty), readSampleFile(dir_ + "clean.wav", kPlenty));
}

// A FLAC written to a pipe cannot go back to write its length: it says
// none, which libsndfile reports as the largest count. It is read to its end.
TEST_F(SampleFile, AFlacOfUnknownLengthIsReadToItsEnd) {
    writeSound(dir_ + "known.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, test::sine(440.0, 48000, 0.5));
    std::string bytes = kel::test::readFile(dir_ + "known.flac");
    // STREAMINFO, after "fLaC" and its block header: the 36-bit sample count
    // ends the 8 bytes at offset 18; 0 means unknown.
    ASSERT_EQ(bytes.compare(0, 4, "fLaC"), 0);
    bytes[21] = static_cast<char>(bytes[21] & 0xF0);
    for (int i = 22; i < 26; ++i) bytes[i] = 0;
    kel::test::writeFile(dir_ + "unknown.flac", bytes);
    const std::vector<int16_t> known = readSampleFile(dir_ + "known.flac", kPlenty);
    EXPECT_EQ(known.size(), 22050u);
    EXPECT_EQ(readSampleFile(dir_ + "unknown.flac", kPlenty), known);
    // The bound still holds, as the samples come.
    EXPECT_NE(refusal(dir_ + "unknown.flac", 20000).find("its sound takes"), std::string::npos);
}

TEST_F(SampleFile, RefusesInOneSentenceNamingTheFile) {
    kel::test::writeFile(dir_ + "text.wav", "not a sound at all, just some words in a file");
    kel::test::writeFile(dir_ + "empty.wav", "");
    writeSound(dir_ + "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::vector<int32_t>{});
    writeSound(dir_ + "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 500, fullScale({1, 2}));
    writeSound(dir_ + "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, fullScale({1, 2, 3, 4, 5}));
    writeSound(dir_ + "long22k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, fullScale({1, 2, 3}));
    std::string cut = kel::test::readFile(dir_ + "long.wav");
    kel::test::writeFile(dir_ + "cut.wav", cut.substr(0, 20));
    const struct {
        const char* file;
        uint64_t maxSamples;
        const char* says;
    } cases[] = {
        {"text.wav", kPlenty, "it is not a sound file zul can read ("},
        {"empty.wav", kPlenty, "it is not a sound file zul can read ("},
        {"cut.wav", kPlenty, "it is not a sound file zul can read ("},
        {"silent.wav", kPlenty, "it holds no sound"},
        {"slow.wav", kPlenty, "its rate, 500 Hz, is outside the 1000 to 768000 Hz zul converts"},
        {"long.wav", 4, "its sound takes 0.0 MiB as 16-bit samples, more than the 0.0 MiB left"},
        {"long22k.wav", 5, "its sound takes"},  // 6 samples once resampled
        {"missing.wav", kPlenty, "cannot open it"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(dir_ + c.file, c.maxSamples);
        EXPECT_EQ(message.rfind(dir_ + c.file + ": ", 0), 0u) << c.file << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.file << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.file;
    }
    EXPECT_EQ(readSampleFile(dir_ + "long.wav", 5).size(), 5u);
}

}  // namespace
}  // namespace zul
