/*
 * Puts a fixed 44-byte header, for Wav only, ahead of frames that pass through an OutputFile
 * unchanged.
 */
#include "tools/zul/pcm_output.h"

#include <cstring>

namespace zul {

namespace {

// Low byte first on any host: 44100 (0xAC44) becomes 44 AC 00 00.
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void wavHeader(uint64_t frames, uint8_t out[44]) {
    // The cast keeps 32 bits, so `frames` must not exceed kMaxWavFrames, where even 36 + dataBytes
    // still fits.
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(out, "RIFF", 4);
    putU32(out + 4, 36 + dataBytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    putU32(out + 16, 16);
    putU16(out + 20, 1);       // PCM
    putU16(out + 22, 2);       // channels
    putU32(out + 24, 44100);   // frames per second
    putU32(out + 28, 176400);  // bytes per second
    putU16(out + 32, 4);       // bytes per frame
    putU16(out + 34, 16);      // bits per sample
    std::memcpy(out + 36, "data", 4);
    putU32(out + 40, dataBytes);
}

PcmOutput::PcmOutput(const std::string& path, PcmFormat format, uint64_t frames, bool force, const std::string& input)
    : file_(path, force, input) {
    // The header's sizes go out before the first frame and are not revisited, so later write calls
    // must add up to `frames`.
    if (format == PcmFormat::Wav) {
        uint8_t header[44];
        wavHeader(frames, header);
        file_.write(header, sizeof header);
    }
}

void PcmOutput::write(const int16_t* frames, uint64_t count) { file_.write(frames, 4 * count); }

}  // namespace zul
