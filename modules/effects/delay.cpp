// Placeholder until the Delay is built: passes its input through.
#include "modules/effects/delay.h"

#include <cstring>

namespace kel {

namespace {

struct Delay : Module {};

Module* create() { return new Delay(); }
void destroy(Module* module) { delete static_cast<Delay*>(module); }
uint8_t init(Module*) { return 0; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    (void)mono;
    (void)frames;
    (void)stereoOut;
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t*, int32_t rowFrames) { return 16ull * static_cast<uint64_t>(rowFrames) * sizeof(float); }
uint32_t rowBytesRead(uint8_t) { return 3; }

}  // namespace

const ModuleKind kDelayKind = {"Delay", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
