// Writes 16-bit stereo 44100 Hz frames as a WAV file or as bare frames, to a
// file or to standard output.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace zul {

enum class PcmFormat { Wav, Raw };

// Largest frame count a WAV file can announce in its 32-bit sizes.
constexpr uint64_t kMaxWavFrames = (0xFFFFFFFFull - 36) / 4;

// The 44-byte header of a 16-bit stereo 44100 Hz WAV file of `frames` frames.
void wavHeader(uint64_t frames, uint8_t out[44]);

class PcmOutput {
public:
    // path "-" is standard output. Throws InputError if the file exists and
    // `force` is false, or if it cannot be created.
    PcmOutput(const std::string& path, PcmFormat format, uint64_t frames, bool force);
    ~PcmOutput();
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    void write(const int16_t* frames, uint64_t count);
    // Flushes and closes; throws InputError on a write failure.
    void finish();

private:
    void fail();

    std::string path_;
    FILE* file_ = nullptr;
    bool isStdout_ = false;
    bool finished_ = false;
};

}  // namespace zul
