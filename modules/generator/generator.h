// The Generator, module type 0: two wavetable oscillators over up to three
// voices, harmonics, a resonant low-pass and six envelope-driven modulation
// slots. The object layout is public so that tests can look at its state;
// the engine reaches it only through kGeneratorKind.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/last_result.h"
#include "engine/module.h"
#include "modules/generator/envelope_data.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kGeneratorKind;
extern const ModuleDescription kGeneratorDescription;

// The bytes of a Generator's row: fourteen fixed ones, then a note and a
// slide byte per voice (the chord voices' second bytes are not read).
enum GeneratorByte : int {
    GenOsc1Wave,
    GenOsc1LevelSelect,
    GenOsc1PitchSelect,
    GenOsc2Wave,
    GenOsc2LevelSelect,
    GenDetune,
    GenVolume,
    GenOsc2PitchSelect,
    GenHarmonics,
    GenCutoff,
    GenResonance,
    GenEnvelopeToCutoff,
    GenCutoffSelect,
    GenResonanceSelect,
    GenNote,
    GenSlide,
    GenChord1Note,
    GenChord1Unused,
    GenChord2Note,
    GenChord2Unused,
    GeneratorByteCount
};
constexpr uint8_t kGeneratorFixedBytes = GenNote;
constexpr uint8_t kGeneratorBytesPerVoice = GenChord1Note - GenNote;

constexpr int kVoices = 3;
constexpr int kOscillators = 2;
constexpr int kSlots = 6;
constexpr uint8_t kNoEnvelope = 127;  // slot selector meaning "no envelope"
constexpr int32_t kResetPosition = 2147483646;

// Slot order inside the object; the comment names the row byte of its selector.
enum SlotIndex : int {
    SlotOsc1Level = 0,  // GenOsc1LevelSelect
    SlotOsc2Level = 1,  // GenOsc2LevelSelect
    SlotOsc1Pitch = 2,  // GenOsc1PitchSelect
    SlotCutoff = 3,     // GenCutoffSelect
    SlotResonance = 4,  // GenResonanceSelect
    SlotOsc2Pitch = 5,  // GenOsc2PitchSelect
};

namespace SlotSelect {
constexpr uint8_t IndexMask = 0x0F;
constexpr uint8_t Loop = 0x10;
constexpr uint8_t FreeRunning = 0x20;
}  // namespace SlotSelect

namespace WaveBits {
constexpr uint8_t ShapeMask = 0x07;
constexpr uint8_t AbsoluteCutoff = 0x08;  // osc1Wave
constexpr uint8_t FilterBypass = 0x10;    // osc1Wave
constexpr uint8_t Subtract = 0x08;        // osc2Wave
constexpr uint8_t Ring = 0x10;            // osc2Wave
constexpr uint8_t CustomShape = 7;
}  // namespace WaveBits

// One envelope built into one value per output sample.
struct Envelope {
    std::unique_ptr<float[]> samples;  // capacity = nominal length + kEnvelopeSpareSamples
    int64_t capacity = 0;
    int32_t sampleCount = 0;
    EnvelopeDefinition definition;  // bytes null for an absent envelope
};

struct ModSlot {
    // Unset selectors read as "no envelope" until a row gives them a value.
    // Set by a constructor, not member initialisers: for an array of slots
    // those become a block copied from a writable data section, which in the
    // Windows player would be a 512-byte section of its own.
    ModSlot() : select(kNoEnvelope), position(kResetPosition), value(1.0f), envelope(nullptr) {}
    uint8_t select;
    int32_t position;
    float value;
    const Envelope* envelope;  // derived from select at every render call
};

// An oscillator's harmonic sum at every point of its table, for one table
// and one harmonics value. Filled only when the pair comes back for a second
// render call, so weights that change at every row never pay for a table.
struct HarmonicSums {
    std::unique_ptr<double[]> sums;  // 2048 points, allocated at init
    const float* table = nullptr;    // the pair the sums hold, or null
    uint32_t harmonicsBits = 0;
    const float* lastTable = nullptr;  // the pair of the last call
    uint32_t lastHarmonicsBits = 0;
};

// Every field has a defined start value: parameters that the initial row
// leaves at 255 stay silent and harmless (shapes 0, no envelopes, no detune,
// volume 0, filter scales 0).
struct Generator : Module {
    uint8_t firstSet = 0;
    float phase[kVoices][kOscillators] = {};
    uint8_t osc1Wave = 0;
    uint8_t osc2Wave = 0;
    float noteFrequency = 0;
    float oscLevel[kOscillators] = {};
    float phaseStep[kVoices][kOscillators] = {};
    uint8_t activeVoices = 1;
    float harmonics = 0;
    float cutoff = 0;
    float resonance = 0;
    float envelopeToCutoff = 0;
    float filterOut = 0;
    float filterVelocity = 0;
    float lastOutput = 0;
    float declickWeight = 1.0f;
    uint8_t volumeByte = 0;
    float volume = 0;
    ModSlot slots[kSlots];
    uint8_t slideActive = 0;
    uint8_t slidePending = 0;
    float glideFrom = 0;
    float lastFrequency = 0;
    float glideWeight = 0;
    Envelope envelopes[kEnvelopeCount];
    // The filter's cosine of the last frame, reused while its
    // angle keeps its bits (render only).
    LastResult<double> lastCosine;
    HarmonicSums harmonicSums[kOscillators];
};

}  // namespace kel
