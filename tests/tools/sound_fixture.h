// Sound files for the tests, written with libsndfile: integer formats from
// full-scale 32-bit values (libsndfile keeps their top bits), float formats
// from floats, so every stored value is known exactly.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

namespace zul::test {

template <typename Value>
void writeSound(const std::string& path, int format, int channels, int rate, const std::vector<Value>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    const sf_count_t count = static_cast<sf_count_t>(interleaved.size());
    sf_count_t written = 0;
    if constexpr (std::is_same_v<Value, float>)
        written = sf_write_float(file, interleaved.data(), count);
    else
        written = sf_write_int(file, interleaved.data(), count);
    sf_close(file);
    if (written != count) throw std::runtime_error(path + ": written short");
}

// 16-bit values as the full-scale 32-bit ints writeSound takes.
inline std::vector<int32_t> fullScale(const std::vector<int32_t>& values16) {
    std::vector<int32_t> out;
    for (int32_t v : values16) out.push_back(static_cast<int32_t>(static_cast<uint32_t>(v) << 16));
    return out;
}

// `seconds` of a sine of `hertz` at `rate`, amplitude a quarter of full scale.
inline std::vector<int32_t> sine(double hertz, int rate, double seconds) {
    std::vector<int32_t> out(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = static_cast<int32_t>(std::lround(0.25 * 2147483647.0 * std::sin(2 * M_PI * hertz * n / rate)));
    return out;
}

}  // namespace zul::test
