/*
 * Turns the bytes of a WAV file into its 16-bit samples, or throws an InputError that says what is
 * wrong. parseMonoWav walks the chunks after the RIFF/WAVE header in file order: a fmt chunk goes
 * through checkFormat, and the first data chunk ends the walk with its samples. The fmt chunk must
 * therefore come before the data chunk. Failures leave through refuse, which never returns.
 */
#include "tools/session/wav_reader.h"

#include <cstring>

#include "engine/song_image.h"
#include "tools/session/input_error.h"

namespace zul {

namespace {

using kel::readU16;
using kel::readU32;

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

[[noreturn]] void refuse(const std::string& name, const std::string& problem) {
    throw InputError(name + ": " + problem + ", but this zul reads 16-bit PCM mono WAV files at 44,100 Hz only");
}

bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The fmt chunk's checks. An extensible header counts by its sub-format.
void checkFormat(const std::string& name, const uint8_t* fmt, uint32_t size) {
    // The fields read below end at byte 16, so a shorter chunk must be refused before any of them
    // is touched.
    if (size < 16) refuse(name, "its fmt chunk is " + std::to_string(size) + " bytes long, too short");
    uint16_t format = readU16(fmt);
    // An extensible header keeps the real format tag in the first two bytes of its sub-format, at
    // offset 24. One shorter than 40 bytes keeps the tag 0xFFFE and is refused below.
    if (format == kFormatExtensible && size >= 40) format = readU16(fmt + 24);
    if (format == kFormatFloat) refuse(name, "it holds floating-point samples");
    if (format != kFormatPcm) refuse(name, "it is compressed (format tag " + std::to_string(format) + ")");
    const uint16_t channels = readU16(fmt + 2);
    if (channels != 1) refuse(name, "it has " + std::to_string(channels) + " channels");
    const uint16_t bits = readU16(fmt + 14);
    if (bits != 16) refuse(name, "it has " + std::to_string(bits) + "-bit samples");
    const uint32_t rate = readU32(fmt + 4);
    if (rate != 44100) refuse(name, "it is sampled at " + std::to_string(rate) + " Hz");
    const uint16_t blockAlign = readU16(fmt + 12);
    if (blockAlign != 2) refuse(name, "its frames are " + std::to_string(blockAlign) + " bytes long instead of 2");
}

}  // namespace

std::vector<int16_t> parseMonoWav(const std::string& name, const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    if (size < 12 || !tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE"))
        refuse(name, "it is not a WAV file (no RIFF/WAVE header)");
    bool formatSeen = false;
    // Chunks follow the 12-byte header, each padded to an even length.
    for (size_t at = 12; at < size;) {
        // Checked first so that size - at - 8 below cannot wrap around zero.
        if (size - at < 8) refuse(name, "it is truncated inside a chunk header");
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t chunkSize = readU32(chunk + 4);
        if (chunkSize > size - at - 8)
            refuse(name, std::string("it is truncated: ") + (tagIs(chunk, "data") ? "its data chunk" : "a chunk") +
                             " announces " + std::to_string(chunkSize) + " bytes but " + std::to_string(size - at - 8) +
                             " follow");
        if (tagIs(chunk, "fmt ")) {
            checkFormat(name, chunk + 8, chunkSize);
            formatSeen = true;
        } else if (tagIs(chunk, "data")) {
            if (!formatSeen) refuse(name, "its data chunk comes before any fmt chunk");
            if (chunkSize % 2 != 0) refuse(name, "it is truncated in the middle of a sample");
            std::vector<int16_t> samples(chunkSize / 2);
            for (size_t n = 0; n < samples.size(); ++n)
                samples[n] = static_cast<int16_t>(readU16(chunk + 8 + 2 * n));
            return samples;
        }
        // The pad byte is not counted in chunkSize: a 5-byte chunk moves on by 8 + 5 + 1 = 14. If
        // the file ends without that pad byte, at lands one past size and the loop still stops.
        at += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
    }
    refuse(name, formatSeen ? "it has no data chunk" : "it has no fmt chunk");
}

}  // namespace zul
