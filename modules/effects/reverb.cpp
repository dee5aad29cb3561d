// Placeholder until the Reverb is built: passes its input through.
#include "modules/effects/reverb.h"

#include <cstring>

namespace kel {

namespace {

struct Reverb : Module {};

Module* create() { return new Reverb(); }
void destroy(Module* module) { delete static_cast<Reverb*>(module); }
uint8_t init(Module*) { return ModuleFlags::Stereo; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    for (int32_t j = 0; j < frames; ++j) stereoOut[2 * j] = stereoOut[2 * j + 1] = mono[j];
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t*, int32_t) { return (12 * 8192 + 88200) * 2 * sizeof(float); }
uint32_t rowBytesRead(uint8_t) { return 8; }

}  // namespace

const ModuleKind kReverbKind = {"Reverb", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
