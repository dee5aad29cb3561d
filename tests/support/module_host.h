// One module object driven without a song, for tests and benchmarks: a
// PlayerState with the engine's timing holds it as module 1, and the caller
// calls reset, set and render itself.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/exact_math.h"
#include "engine/player_state.h"

namespace kel::test {

// The embedded song's timing: tempo 580 at 44100 Hz.
constexpr int32_t kSongRowFrames = kSampleRate * 60 / 580;

class ModuleHost {
public:
    // Creates and inits the module; `data` is its ModuleData block (the
    // Generator's envelopes), which must outlive the host.
    explicit ModuleHost(const ModuleKind& kind, int32_t rowFrames = kSongRowFrames, const uint8_t* data = nullptr)
        : kind_(kind) {
        deriveFrameCounts(player_);
        player_.inverseSampleRate = toFloat(1.0 / player_.sampleRate);
        player_.RowFrames = rowFrames;
        recreate(data);
    }

    // A fresh object in the place of the old one, created and initialised.
    void recreate(const uint8_t* data) {
        Module* module = kind_.create();
        module->type = codeOf(kind_);
        module->data = data;
        module->player = &player_;
        player_.modules[0] = ModulePtr(module, ModuleDeleter{player_.catalog});
        flags_ = kind_.ops.init(module);
        stereo_.assign((flags_ & ModuleFlags::Stereo) ? 2 * static_cast<size_t>(player_.BlockFrames) : 0, 0.0f);
    }

    PlayerState& player() { return player_; }
    Module* module() { return player_.modules[0].get(); }
    uint8_t flags() const { return flags_; }
    // The interleaved output of a stereo module's last render call.
    const std::vector<float>& stereo() const { return stereo_; }

    void reset() { kind_.ops.reset(module()); }
    void set(const std::vector<uint8_t>& row, uint8_t voiceCount = 1) { kind_.ops.set(module(), row.data(), voiceCount); }
    // reset, then the row, as at song start.
    void start(const std::vector<uint8_t>& row, uint8_t voiceCount = 1) {
        reset();
        set(row, voiceCount);
    }

    // One render call on `frames` samples in place (at most a block).
    void renderCall(float* mono, int32_t frames) {
        kind_.ops.render(module(), mono, frames, stereo_.empty() ? nullptr : stereo_.data());
    }
    // Renders the input in calls of at most `callFrames` frames.
    std::vector<float> render(std::vector<float> input, int32_t callFrames = 884) {
        for (size_t done = 0; done < input.size();) {
            const int32_t frames = static_cast<int32_t>(std::min<size_t>(callFrames, input.size() - done));
            renderCall(input.data() + done, frames);
            done += static_cast<size_t>(frames);
        }
        return input;
    }
    // A source's next `frames` frames.
    std::vector<float> play(size_t frames, int32_t callFrames = 884) {
        return render(std::vector<float>(frames, 12345.0f), callFrames);
    }

private:
    static uint8_t codeOf(const ModuleKind& kind) {
        const ModuleCatalog& catalog = standardCatalog();
        for (size_t t = 0; t < catalog.count; ++t)
            if (catalog.kinds[t] == &kind) return static_cast<uint8_t>(t);
        return 0;
    }

    const ModuleKind& kind_;
    PlayerState player_;
    uint8_t flags_ = 0;
    std::vector<float> stereo_;
};

// n frames of silence with `value` at frame `at`.
inline std::vector<float> impulse(size_t n, size_t at = 0, float value = 1.0f) {
    std::vector<float> v(n, 0.0f);
    v[at] = value;
    return v;
}

}  // namespace kel::test
