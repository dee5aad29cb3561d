// The WAV reader of a zul without libsndfile: 16-bit PCM mono at 44,100 Hz
// only, everything else refused with one sentence that names the file.
#include "tools/session/wav_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/session/input_error.h"

namespace zul {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds WAV files in memory, byte by byte, and passes them to parseMonoWav, which must return the
// samples or throw an InputError. Small helpers append little-endian numbers, wrap bodies into
// chunks and put the RIFF header in front, so a test can spoil one part and keep the rest correct.
// The refusal helper turns the exception into text, which the last test searches for the reason.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    // Low half first: 44100, 0x0000AC44, becomes the bytes 44 AC 00 00.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The announced size is separate from the body so that a test can make it wrong. A body of odd
// length gets a padding byte, as RIFF requires, which the announced size does not count.
void chunk(Bytes& out, const char* tag, const Bytes& body, uint32_t announced) {
    out.insert(out.end(), tag, tag + 4);
    put32(out, announced);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
}
void chunk(Bytes& out, const char* tag, const Bytes& body) { chunk(out, tag, body, static_cast<uint32_t>(body.size())); }

Bytes fmtBody(uint16_t format, uint16_t channels, uint16_t bits, uint32_t rate = 44100) {
    Bytes f;
    put16(f, format);
    put16(f, channels);
    put32(f, rate);
    // Bytes per second, then bytes per frame: 88200 and 2 for 16-bit mono at 44100 Hz.
    put32(f, rate * channels * bits / 8);
    put16(f, static_cast<uint16_t>(channels * bits / 8));
    put16(f, bits);
    return f;
}

// An extensible fmt chunk whose sub-format GUID starts with `subFormat`.
Bytes extensibleBody(uint16_t subFormat, uint16_t bits) {
    Bytes f = fmtBody(0xFFFE, 1, bits);
    // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the GUID.
    // The GUID's first two bytes carry the format tag, and the remaining 14 are the same for PCM
    // and float.
    put16(f, 22);
    put16(f, bits);
    put32(f, 4);
    put16(f, subFormat);
    const uint8_t rest[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    f.insert(f.end(), rest, rest + 14);
    return f;
}

Bytes riff(const Bytes& chunks, const char* form = "WAVE") {
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the form name and the chunks but not the 8 bytes before them, so a file
    // without samples announces 36 and is 44 bytes long.
    put32(out, static_cast<uint32_t>(4 + chunks.size()));
    out.insert(out.end(), form, form + 4);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes samplesBody(const std::vector<int16_t>& samples) {
    Bytes d;
    for (int16_t s : samples) put16(d, static_cast<uint16_t>(s));
    return d;
}

Bytes monoWav(const std::vector<int16_t>& samples) {
    Bytes chunks;
    chunk(chunks, "fmt ", fmtBody(1, 1, 16));
    chunk(chunks, "data", samplesBody(samples));
    return riff(chunks);
}

std::string refusal(const Bytes& bytes) {
    try {
        parseMonoWav("snd.wav", bytes);
    } catch (const InputError& e) {
        return e.what();
    }
    // This text lacks the file name prefix, so a file accepted by mistake fails the checks on the
    // message.
    return "(accepted)";
}

TEST(WavReader, ReadsSixteenBitMonoSamples) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 12345};
    EXPECT_EQ(parseMonoWav("snd.wav", monoWav(samples)), samples);
    // A data chunk of length 0 is valid and gives no samples.
    EXPECT_EQ(parseMonoWav("snd.wav", monoWav({})), std::vector<int16_t>{});

    // Other chunks (one of odd length, so padded) before and after, and an
    // extensible header whose sub-format is PCM.
    Bytes chunks;
    // Announces 3 bytes but takes up 4. A reader that skipped only 3 would look for the next chunk
    // one byte too early.
    chunk(chunks, "LIST", {'a', 'b', 'c'});
    chunk(chunks, "fmt ", extensibleBody(1, 16));
    chunk(chunks, "fact", {1, 0, 0, 0});
    chunk(chunks, "data", samplesBody(samples));
    chunk(chunks, "id3 ", {9});
    EXPECT_EQ(parseMonoWav("snd.wav", riff(chunks)), samples);
}

TEST(WavReader, RefusesEverythingElseInOneSentenceNamingTheFile) {
    auto with = [](const Bytes& fmt, const Bytes& data) {
        Bytes chunks;
        chunk(chunks, "fmt ", fmt);
        chunk(chunks, "data", data);
        return riff(chunks);
    };
    Bytes truncatedData;
    chunk(truncatedData, "fmt ", fmtBody(1, 1, 16));
    chunk(truncatedData, "data", {1, 0, 2, 0}, 400);
    Bytes oddData;
    chunk(oddData, "fmt ", fmtBody(1, 1, 16));
    // The padding byte makes the stored length even, but the announced 3 bytes still end halfway
    // through the second sample.
    chunk(oddData, "data", {1, 0, 2});
    Bytes dataFirst;
    chunk(dataFirst, "data", {1, 0});
    chunk(dataFirst, "fmt ", fmtBody(1, 1, 16));
    Bytes noData;
    chunk(noData, "fmt ", fmtBody(1, 1, 16));
    Bytes cutHeader = monoWav({1, 2});
    // Keeps the 12-byte RIFF header, the 24-byte fmt chunk and the first 4 of the 8 bytes that
    // head the data chunk.
    cutHeader.resize(12 + 24 + 4);  // inside the data chunk's header

    // In the cases, Bytes(8) with round brackets is eight zero bytes, whereas braces would make a
    // single byte of value 8. The says text may occur anywhere in the message.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"stereo", with(fmtBody(1, 2, 16), Bytes(8)), "2 channels"},
        {"8-bit", with(fmtBody(1, 1, 8), Bytes(4)), "8-bit samples"},
        {"24-bit", with(fmtBody(1, 1, 24), Bytes(6)), "24-bit samples"},
        {"32-bit", with(fmtBody(1, 1, 32), Bytes(8)), "32-bit samples"},
        {"float", with(fmtBody(3, 1, 32), Bytes(8)), "floating-point"},
        {"22,050 Hz", with(fmtBody(1, 1, 16, 22050), Bytes(4)), "sampled at 22050 Hz"},
        {"extensible float", with(extensibleBody(3, 32), Bytes(8)), "floating-point"},
        {"ADPCM", with(fmtBody(2, 1, 4), Bytes(8)), "compressed (format tag 2)"},
        {"short fmt", with(Bytes(14), Bytes(2)), "too short"},
        {"truncated data", riff(truncatedData), "truncated: its data chunk announces 400 bytes but 4 follow"},
        {"half a sample", riff(oddData), "middle of a sample"},
        {"cut chunk header", cutHeader, "truncated inside a chunk header"},
        {"data before fmt", riff(dataFirst), "before any fmt chunk"},
        {"no data", riff(noData), "no data chunk"},
        {"no fmt", riff({}), "no fmt chunk"},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV file"},
        {"RIFF but not WAVE", riff({}, "AVI "), "not a WAV file"},
        {"empty", Bytes{}, "not a WAV file"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.bytes);
        EXPECT_EQ(message.rfind("snd.wav: ", 0), 0u) << c.what << ": " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        // Each refusal must also tell the user which format is accepted.
        EXPECT_NE(message.find("16-bit PCM mono"), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace zul
