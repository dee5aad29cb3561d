// Drives one module object without a song: a PlayerState with the engine's
// timing holds the object as module 1, and the test calls init, reset, set
// and render itself.
#pragma once
#include <algorithm>
#include <vector>

#include "engine/exact_math.h"
#include "engine/player_state.h"
#include "modules/module_catalog.h"

namespace kel::test {

class DirectModule {
public:
    DirectModule(const ModuleKind& kind, ModuleType type, int32_t rowFrames = 4562, const uint8_t* data = nullptr)
        : kind_(kind) {
        deriveFrameCounts(player_);
        player_.inverseSampleRate = toFloat(1.0 / player_.sampleRate);
        player_.RowFrames = rowFrames;
        Module* module = kind.create();
        module->type = static_cast<uint8_t>(type);
        module->player = &player_;
        module->data = data;
        player_.modules[0] = ModulePtr(module, ModuleDeleter{player_.catalog});
        flags_ = kind.ops.init(module);
    }

    PlayerState& player() { return player_; }
    Module* module() { return player_.modules[0].get(); }
    uint8_t flags() const { return flags_; }

    void reset() { kind_.ops.reset(module()); }
    void set(const std::vector<uint8_t>& row) { kind_.ops.set(module(), row.data(), 1); }
    // reset, then the row, as at song start.
    void start(const std::vector<uint8_t>& row) {
        reset();
        set(row);
    }

    // Renders the input in calls of at most `callFrames` frames.
    std::vector<float> render(std::vector<float> input, int32_t callFrames = 884) {
        for (size_t done = 0; done < input.size();) {
            const int32_t frames = static_cast<int32_t>(std::min<size_t>(callFrames, input.size() - done));
            kind_.ops.render(module(), input.data() + done, frames, nullptr);
            done += static_cast<size_t>(frames);
        }
        return input;
    }
    // A source's next `frames` frames.
    std::vector<float> play(size_t frames, int32_t callFrames = 884) {
        return render(std::vector<float>(frames, 12345.0f), callFrames);
    }

private:
    const ModuleKind& kind_;
    PlayerState player_;
    uint8_t flags_ = 0;
};

// n frames of silence with `value` at frame `at`.
inline std::vector<float> impulse(size_t n, size_t at = 0, float value = 1.0f) {
    std::vector<float> v(n, 0.0f);
    v[at] = value;
    return v;
}

}  // namespace kel::test
