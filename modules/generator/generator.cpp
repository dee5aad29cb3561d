/*
 * Connects the Generator to the engine through kGeneratorKind. init builds the shared tables and
 * the envelopes from the data block, after which rows go to setGenerator and audio to
 * renderGenerator, both working on the same Generator object. init and memoryBytes follow the
 * block's point counts without knowing its size, so checkData has to accept the block first.
 */
#include "modules/generator/generator.h"

#include "engine/player_state.h"
#include "modules/generator/generator_envelope.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

Generator& self(Module* module) { return *static_cast<Generator*>(module); }

Module* create() { return new Generator(); }
void destroy(Module* module) { delete static_cast<Generator*>(module); }

// Clears the running state only: waves, levels, volume and slot selectors set by rows survive.
void reset(Module* module) {
    Generator& g = self(module);
    for (auto& voice : g.phase) voice[0] = voice[1] = 0;
    g.lastOutput = 0;
    g.declickWeight = 1.0f;
    g.slideActive = 0;
    g.slidePending = 0;
    g.noteFrequency = 0;
    g.activeVoices = 1;
    g.filterOut = 0;
    g.filterVelocity = 0;
    // Oscillator 2's step is left alone here, since it holds the detune that a row may have set;
    // init gives it its first value.
    g.phaseStep[0][0] = g.player->inverseSampleRate;
    for (ModSlot& slot : g.slots) {
        slot.position = kResetPosition;
        slot.envelope = nullptr;
    }
}

uint8_t init(Module* module) {
    Generator& g = self(module);
    g.firstSet = 1;
    buildTables();
    reset(module);
    // Oscillator 2 runs undetuned until a row sets byte 5.
    g.phaseStep[0][1] = g.player->inverseSampleRate;
    const EnvelopeLayout layout = envelopeLayout(g.data);
    for (int j = 0; j < kEnvelopeCount; ++j) buildEnvelope(g.envelopes[j], j, layout.definitions[j], g.player->RowFrames);
    for (HarmonicSums& h : g.harmonicSums) h.sums = std::make_unique<double[]>(kWavePoints);
    return ModuleFlags::Source;
}

void set(Module* module, const uint8_t* row, uint8_t voiceCount) { setGenerator(self(module), row, voiceCount); }

void render(Module* module, float* mono, int32_t frames, float*) { renderGenerator(self(module), mono, frames); }

// Two sums of 2048 doubles take 32768 bytes. An envelope of 2 rows at 5000 frames a row adds
// (10000 + 256) x 4 = 41024.
uint64_t memoryBytes(const uint8_t* data, int32_t rowFrames) {
    const EnvelopeLayout layout = envelopeLayout(data);
    uint64_t bytes = kOscillators * kWavePoints * sizeof(double);  // the harmonic sums
    for (int j = 0; j < kEnvelopeCount; ++j) {
        const EnvelopeDefinition& definition = layout.definitions[j];
        // An absent envelope has null bytes, so its row count must not be read.
        if (definition.pointCount == 0) continue;
        bytes += (envelopeNominalLength(j, definition, rowFrames) + kEnvelopeSpareSamples) * sizeof(float);
    }
    return bytes;
}
// The main voice's bytes, then the chord notes when there are voices for them.
uint32_t rowBytesRead(uint8_t voiceCount) {
    // 16, 17 or 19 bytes: the last chord note's unused partner is left off.
    return voiceCount >= 3 ? GenChord2Note + 1 : voiceCount == 2 ? GenChord1Note + 1 : GenSlide + 1;
}

// The envelope definitions lie inside the image and their point times run
// from 0 to 127 without going back.
DataProblem checkData(const uint8_t* data, size_t available) {
    if (available < kEnvelopeHeaderBytes)
        return {"its envelope header of %u bytes runs past the end of the image", {kEnvelopeHeaderBytes}, 0};
    // Reads just the header, whose presence is now certain; the definitions are not touched until
    // their total size has passed too.
    const EnvelopeLayout layout = envelopeLayout(data);
    if (layout.totalBytes > available)
        return {"its envelope definitions need %u bytes, beyond the end of the image", {layout.totalBytes}, 0};
    uint32_t at = kEnvelopeHeaderBytes;
    for (uint32_t j = 0; j < kEnvelopeCount; ++j) {
        const EnvelopeDefinition& definition = layout.definitions[j];
        for (uint32_t p = 0; p < definition.pointCount; ++p) {
            const uint32_t time = definition.time(static_cast<int>(p));
            // Offset of the point's time in the block: for a first envelope of 3 points they are
            // 19, 21 and 23, and the next definition starts at 25.
            const uint32_t byte = at + 2 + 2 * p;
            if (time > 127) return {"envelope %u, point %u: time %u is beyond 127", {j, p + 1, time}, byte};
            if (p > 0 && time < definition.time(static_cast<int>(p) - 1))
                return {"envelope %u, point %u: time %u comes before the previous point's %u",
                        {j, p + 1, time, definition.time(static_cast<int>(p) - 1)},
                        byte};
        }
        // Needs the test because the size formula gives 2 bytes even for a count of 0.
        if (definition.pointCount > 0) at += envelopeDefinitionBytes(definition.pointCount);
    }
    return {};
}

}  // namespace

const ModuleKind kGeneratorKind = {"Generator", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, checkData,
                                   true};

}  // namespace kel
