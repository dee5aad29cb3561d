#include "tools/zul/pcm_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/zul/zul_error.h"

namespace zul {

namespace {

void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void wavHeader(uint64_t frames, uint8_t out[44]) {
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

PcmOutput::PcmOutput(const std::string& path, PcmFormat format, uint64_t frames, bool force) : path_(path) {
    if (path == "-") {
        file_ = stdout;
        isStdout_ = true;
    } else {
        std::error_code ignored;
        if (!force && std::filesystem::exists(path, ignored))
            throw InputError(path + " exists already; give --force to replace it");
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) throw InputError(path + ": cannot create it: " + std::strerror(errno));
    }
    if (format == PcmFormat::Wav) {
        uint8_t header[44];
        wavHeader(frames, header);
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) fail();
    }
}

PcmOutput::~PcmOutput() {
    if (finished_ || isStdout_) return;
    // An unfinished file is a broken one: do not leave it behind.
    std::fclose(file_);
    std::remove(path_.c_str());
}

void PcmOutput::write(const int16_t* frames, uint64_t count) {
    if (std::fwrite(frames, 4, count, file_) != count) fail();
}

void PcmOutput::finish() {
    if (std::fflush(file_) != 0) fail();
    if (!isStdout_ && std::fclose(file_) != 0) {
        file_ = nullptr;
        finished_ = true;
        std::remove(path_.c_str());
        throw InputError(path_ + ": cannot write it: " + std::strerror(errno));
    }
    finished_ = true;
}

void PcmOutput::fail() {
    throw InputError((isStdout_ ? std::string("standard output") : path_) + ": cannot write it: " + std::strerror(errno));
}

}  // namespace zul
