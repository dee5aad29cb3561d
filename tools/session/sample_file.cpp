#include "tools/session/sample_file.h"

#include <cstdio>

#include "tools/session/input_error.h"

#ifdef ZUL_WITH_SOUND_FILES
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#else
#include "tools/session/wav_reader.h"
#endif

namespace zul {

namespace {

[[noreturn]] void refuse(const std::string& name, const std::string& why) { throw InputError(name + ": " + why); }

std::string mebibytes(uint64_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(2 * samples) / (1 << 20));
    return text;
}

void checkLength(const std::string& name, uint64_t samples, uint64_t maxSamples) {
    if (samples > maxSamples)
        refuse(name, "its sound takes " + mebibytes(samples) + " MiB as 16-bit samples, more than the " +
                         mebibytes(maxSamples) + " MiB left of what a song's modules and samples may use");
}

#ifdef ZUL_WITH_SOUND_FILES

constexpr int kSamplerRate = 44100;
// Rates a file may have: wider than any recorder's, narrow enough that the
// resampler's filters stay small.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;

// libsndfile reads the bytes in memory through these.
struct MemoryFile {
    const std::vector<uint8_t>& bytes;
    sf_count_t at = 0;
    sf_count_t size() const { return static_cast<sf_count_t>(bytes.size()); }
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size(); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size() : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
    file.at = to;  // beyond the end, reads find nothing
    return to;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    if (count <= 0 || file.at >= file.size()) return 0;
    const sf_count_t n = std::min(count, file.size() - file.at);
    std::memcpy(out, file.bytes.data() + file.at, static_cast<size_t>(n));
    file.at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

// libsndfile's reason, as the end of a sentence.
std::string reason(const char* text) {
    std::string s = text ? text : "unknown error";
    while (!s.empty() && (s.back() == '.' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

struct CloseSoundFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct DeleteResampler {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

// A float file may hold NaNs and infinities: NaN becomes silence, an
// infinity full scale, as each would sound once rounded to 16 bits.
double finite(double v) {
    if (v != v) return 0.0;
    if (std::isinf(v)) return v > 0 ? 1.0 : -1.0;
    return v;
}

// Collects the mono sound at the file's rate and gives it out at 44,100 Hz,
// rounded to 16 bits.
class SamplerSoundMaker {
public:
    SamplerSoundMaker(const std::string& name, int rate, uint64_t maxSamples) : name_(name), maxSamples_(maxSamples) {
        if (rate == kSamplerRate) return;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        resampler_.reset(soxr_create(rate, kSamplerRate, 1, &error, &io, &quality, &runtime));
        if (error || !resampler_) refuse(name, "the resampler cannot convert " + std::to_string(rate) + " Hz (" + reason(error) + ")");
    }

    void add(const double* mono, size_t count) {
        if (!resampler_) return keep(mono, count);
        while (count > 0) {
            size_t used = 0;
            resample(mono, count, &used);
            mono += used;
            count -= used;
        }
    }

    std::vector<int16_t> finish() {
        if (resampler_)
            while (resample(nullptr, 0, nullptr) > 0) {
            }
        return std::move(samples_);
    }

private:
    // One call of the resampler; returns the samples it gave out.
    size_t resample(const double* in, size_t count, size_t* used) {
        size_t made = 0;
        const soxr_error_t error = soxr_process(resampler_.get(), in, count, used, out_.data(), out_.size(), &made);
        if (error) refuse(name_, "the resampler failed (" + reason(error) + ")");
        if (in && *used == 0 && made == 0) refuse(name_, "the resampler took none of its samples");
        keep(out_.data(), made);
        return made;
    }

    void keep(const double* values, size_t count) {
        checkLength(name_, samples_.size() + uint64_t{count}, maxSamples_);
        for (size_t n = 0; n < count; ++n) {
            double v = values[n] * 32768.0;
            if (!(v == v)) v = 0.0;  // the resampler may overflow on values far beyond full scale
            v = std::nearbyint(std::clamp(v, -32768.0, 32767.0));
            samples_.push_back(static_cast<int16_t>(v));
        }
    }

    const std::string& name_;
    uint64_t maxSamples_;
    std::unique_ptr<soxr, DeleteResampler> resampler_;
    std::vector<double> out_ = std::vector<double>(1 << 16);
    std::vector<int16_t> samples_;
};

std::vector<int16_t> decode(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxSamples) {
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, CloseSoundFile> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file) refuse(name, "it is not a sound file zul can read (" + reason(sf_strerror(nullptr)) + ")");
    if (info.channels < 1) refuse(name, "it has no channels");
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate)
        refuse(name, "its rate, " + std::to_string(info.samplerate) + " Hz, is outside the " +
                         std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + " Hz zul converts");
    if (info.frames <= 0) refuse(name, "it holds no sound");
    // The length it announces, at 44,100 Hz, refused before anything is read.
    // A stream that did not know its length (a FLAC written through a pipe)
    // announces the largest count: it is read up to the bound as it comes.
    const double announced = static_cast<double>(info.frames) * kSamplerRate / info.samplerate;
    if (info.frames != SF_COUNT_MAX && announced > static_cast<double>(maxSamples))
        checkLength(name, static_cast<uint64_t>(std::min(announced, 1e18)), maxSamples);

    const size_t channels = static_cast<size_t>(info.channels);
    const size_t chunk = std::max<size_t>(1, 65536 / channels);
    std::vector<double> frames(chunk * channels), mono(chunk);
    SamplerSoundMaker maker(name, info.samplerate, maxSamples);
    for (;;) {
        const sf_count_t got = sf_readf_double(file.get(), frames.data(), static_cast<sf_count_t>(chunk));
        if (got <= 0) break;
        // The channels' mean, summed in channel order, made finite before the
        // resampler would spread a NaN or an infinity over its filter's length.
        for (size_t n = 0; n < static_cast<size_t>(got); ++n) {
            double sum = 0.0;
            for (size_t c = 0; c < channels; ++c) sum += frames[n * channels + c];
            mono[n] = finite(sum / static_cast<double>(channels));
        }
        maker.add(mono.data(), static_cast<size_t>(got));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) refuse(name, "it is damaged (" + reason(sf_strerror(file.get())) + ")");
    std::vector<int16_t> samples = maker.finish();
    if (samples.empty()) refuse(name, "it holds no sound");
    return samples;
}

#else

std::vector<int16_t> decode(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxSamples) {
    std::vector<int16_t> samples = parseMonoWav(name, bytes);
    if (samples.empty()) refuse(name, "it holds no sound");
    checkLength(name, samples.size(), maxSamples);
    return samples;
}

#endif

}  // namespace

std::vector<int16_t> decodeSampleFile(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxSamples) {
    return decode(name, bytes, maxSamples);
}

bool decodesEverySoundFile() {
#ifdef ZUL_WITH_SOUND_FILES
    return true;
#else
    return false;
#endif
}

}  // namespace zul
