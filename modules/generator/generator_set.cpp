// Applying one parameter row: parameters, the slide hand-over, note starts
// with their chords and the restart of the voice.
#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/maths.h"
#include "engine/player_state.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

constexpr uint8_t kUnchanged = 255;
constexpr uint8_t kLegato = 2;
constexpr double kLevelUnit = kInv127;
constexpr double kHalfLevelUnit = kInv254;
constexpr double kVolumeUnit = kInv255;

// Only bytes 1..144 name a slot of the note table. Larger bytes are outside
// the format; they start nothing, exactly like 0.
bool isNote(uint8_t b) { return b >= 1 && b <= kNoteSlots; }

void setIfGiven(uint8_t b, uint8_t& field) {
    if (b != kUnchanged) field = b;
}

void applyParameters(Generator& g, const uint8_t* row) {
    if (row[GenCutoff] != kUnchanged) g.cutoff = toFloat(row[GenCutoff] * kLevelUnit);
    if (row[GenResonance] != kUnchanged) g.resonance = toFloat(row[GenResonance] * 0.25);
    if (row[GenEnvelopeToCutoff] != kUnchanged) g.envelopeToCutoff = toFloat(row[GenEnvelopeToCutoff] * kLevelUnit);
    setIfGiven(row[GenOsc1Wave], g.osc1Wave);
    setIfGiven(row[GenOsc2Wave], g.osc2Wave);
    if (row[GenHarmonics] != kUnchanged) g.harmonics = toFloat(row[GenHarmonics] * kLevelUnit);
    setIfGiven(row[GenOsc1LevelSelect], g.slots[SlotOsc1Level].select);
    setIfGiven(row[GenOsc2LevelSelect], g.slots[SlotOsc2Level].select);
    setIfGiven(row[GenOsc1PitchSelect], g.slots[SlotOsc1Pitch].select);
    if (row[GenDetune] != kUnchanged) {
        g.phaseStep[0][1] = toFloat(detuneRatio(row[GenDetune]) * g.player->inverseSampleRate);
    }
    setIfGiven(row[GenOsc2PitchSelect], g.slots[SlotOsc2Pitch].select);
    g.volumeByte = row[GenVolume];  // taken even when 255: full level
    g.volume = toFloat(row[GenVolume] * kVolumeUnit);
    setIfGiven(row[GenCutoffSelect], g.slots[SlotCutoff].select);
    setIfGiven(row[GenResonanceSelect], g.slots[SlotResonance].select);
}

// Chord notes fill voice places 1 and 2 in order, as ratios to the main note
// taken with the detune in force now. Under a 0 Hz main note no ratio can be
// formed, so no chord voice joins it.
void addChord(Generator& g, const uint8_t* row, uint8_t voiceCount, float mainFrequency) {
    if (mainFrequency == 0) return;
    for (int v = 1; v <= 2; ++v) {
        if (v >= voiceCount) break;
        const uint8_t b = row[GenNote + kGeneratorBytesPerVoice * v];
        if (!isNote(b)) continue;
        const double ratio = static_cast<double>(noteTable()[b - 1]) / mainFrequency;
        const int a = g.activeVoices;
        g.phaseStep[a][0] = toFloat(ratio * g.phaseStep[0][0]);
        g.phaseStep[a][1] = toFloat(ratio * g.phaseStep[0][1]);
        g.activeVoices = static_cast<uint8_t>(a + 1);
    }
}

void restartVoice(Generator& g) {
    g.filterOut = 0;
    g.declickWeight = 1.0f;
    for (auto& voice : g.phase) voice[0] = voice[1] = 0;
    for (ModSlot& slot : g.slots) {
        if (slot.select == kNoEnvelope || (slot.select & SlotSelect::FreeRunning)) continue;
        if (g.envelopes[slot.select & SlotSelect::IndexMask].definition.pointCount == 0) continue;
        slot.position = 0;
    }
}

}  // namespace

double detuneRatio(uint8_t b) {
    constexpr double kSemitone = 1.0594631433486938;  // 2^(1/12) as float
    return maths::pow(kSemitone, (b - 127) * kHalfLevelUnit);
}

void setGenerator(Generator& g, const uint8_t* row, uint8_t voiceCount) {
    applyParameters(g, row);

    g.slideActive = g.slidePending;
    g.slidePending = 0;

    uint8_t note = row[GenNote];
    if (g.firstSet) {
        g.noteFrequency = 0;
        g.firstSet = 0;
        note = 0;
    }
    if (!isNote(note)) {
        g.slideActive = 0;
        return;
    }

    if (row[GenSlide] != kUnchanged) g.slidePending = row[GenSlide];
    if (g.slideActive) {
        g.glideFrom = g.lastFrequency;
        g.glideWeight = 1.0f;
    }
    const float f = noteTable()[note - 1];
    g.activeVoices = 1;
    g.noteFrequency = f;
    addChord(g, row, voiceCount, f);
    if (g.slideActive != kLegato) restartVoice(g);
}

}  // namespace kel
