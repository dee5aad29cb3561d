// Placeholder until the Sampler is built: silent.
#include "modules/effects/sampler.h"

#include <cstring>

namespace kel {

namespace {

struct Sampler : Module {};

Module* create() { return new Sampler(); }
void destroy(Module* module) { delete static_cast<Sampler*>(module); }
uint8_t init(Module*) { return ModuleFlags::Source; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    std::memset(mono, 0, sizeof(float) * static_cast<size_t>(frames));
    (void)stereoOut;
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }
uint32_t rowBytesRead(uint8_t) { return 1; }

}  // namespace

const ModuleKind kSamplerKind = {"Sampler", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
