// Writes 16-bit stereo 44100 Hz frames as a WAV file or as bare frames, to a
// file or to standard output.
#pragma once
#include <cstdint>
#include <string>

#include "tools/zul/output_file.h"

namespace zul {

enum class PcmFormat { Wav, Raw };

// Largest frame count a WAV file can announce in its 32-bit sizes.
constexpr uint64_t kMaxWavFrames = (0xFFFFFFFFull - 36) / 4;

// The 44-byte header of a 16-bit stereo 44100 Hz WAV file of `frames` frames.
void wavHeader(uint64_t frames, uint8_t out[44]);

// The file is written as OutputFile writes it: unless finished, a regular
// file is left as it was.
class PcmOutput {
public:
    // path "-" is standard output. Throws InputError as OutputFile does.
    PcmOutput(const std::string& path, PcmFormat format, uint64_t frames, bool force, const std::string& input = "");

    void write(const int16_t* frames, uint64_t count);
    // Flushes and closes; throws InputError on a write failure.
    void finish() { file_.commit(); }

    const OutputFile& file() const { return file_; }

private:
    OutputFile file_;
};

}  // namespace zul
