// Placeholder until the Generator is built: silent.
#include "modules/generator/generator.h"

#include <cstring>

#include "modules/generator/envelope_data.h"

namespace kel {

namespace {

struct Generator : Module {};

Module* create() { return new Generator(); }
void destroy(Module* module) { delete static_cast<Generator*>(module); }
uint8_t init(Module*) { return ModuleFlags::Source; }
void set(Module*, const uint8_t*, uint8_t) {}
void render(Module*, float* mono, int32_t frames, float* stereoOut) {
    std::memset(mono, 0, sizeof(float) * static_cast<size_t>(frames));
    (void)stereoOut;
}
void reset(Module*) {}
uint64_t memoryBytes(const uint8_t* data, int32_t rowFrames) {
    const EnvelopeLayout layout = envelopeLayout(data);
    uint64_t bytes = 0;
    for (int j = 0; j < kEnvelopeCount; ++j) {
        const EnvelopeDefinition& definition = layout.definitions[j];
        if (definition.pointCount == 0) continue;
        bytes += (envelopeNominalLength(j, definition, rowFrames) + kEnvelopeSpareSamples) * sizeof(float);
    }
    return bytes;
}
// Bytes 0-15, then the chord notes in bytes 16 and 18 when there are voices for them.
uint32_t rowBytesRead(uint8_t voiceCount) { return voiceCount >= 3 ? 19 : voiceCount == 2 ? 17 : 16; }

}  // namespace

const ModuleKind kGeneratorKind = {"Generator", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
