// Placeholder until the Chorus is built: passes its input through.
#include "modules/effects/chorus.h"

#include <cstring>

namespace kel {

namespace {

struct Chorus : Module {};

Module* create() { return new Chorus(); }
void destroy(Module* module) { delete static_cast<Chorus*>(module); }
uint8_t init(Module*) { return 0; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    (void)mono;
    (void)frames;
    (void)stereoOut;
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t*, int32_t) { return 4096 * sizeof(float); }
uint32_t rowBytesRead(uint8_t) { return 6; }

}  // namespace

const ModuleKind kChorusKind = {"Chorus", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
