// Placeholder until the Gate is built: passes its input through.
#include "modules/effects/gate.h"

#include <cstring>

namespace kel {

namespace {

struct Gate : Module {};

Module* create() { return new Gate(); }
void destroy(Module* module) { delete static_cast<Gate*>(module); }
uint8_t init(Module*) { return 0; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    (void)mono;
    (void)frames;
    (void)stereoOut;
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }
uint32_t rowBytesRead(uint8_t) { return 5; }

}  // namespace

const ModuleKind kGateKind = {"Gate", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
