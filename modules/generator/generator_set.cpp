// Applying one parameter row: parameters, the slide hand-over, note starts
// with their chords and the restart of the voice.
#include "engine/exact_math.h"
#include "engine/maths.h"
#include "engine/player_state.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

constexpr uint8_t kUnchanged = 255;
constexpr uint8_t kLegato = 2;
constexpr double kLevelUnit = 0.007874015718698502;     // 1/127 as float
constexpr double kHalfLevelUnit = 0.003937007859349251;  // 1/254 as float
constexpr double kVolumeUnit = 0.003921568859368563;     // 1/255 as float
constexpr double kSemitone = 1.0594631433486938;         // 2^(1/12) as float

// Only bytes 1..144 name a slot of the note table. Larger bytes are outside
// the format; they start nothing, exactly like 0.
bool isNote(uint8_t b) { return b >= 1 && b <= kNoteSlots; }

void setIfGiven(uint8_t b, uint8_t& field) {
    if (b != kUnchanged) field = b;
}

void applyParameters(Generator& g, const uint8_t* row) {
    if (row[9] != kUnchanged) g.cutoff = toFloat(row[9] * kLevelUnit);
    if (row[10] != kUnchanged) g.resonance = toFloat(row[10] * 0.25);
    if (row[11] != kUnchanged) g.envelopeToCutoff = toFloat(row[11] * kLevelUnit);
    setIfGiven(row[0], g.osc1Wave);
    setIfGiven(row[3], g.osc2Wave);
    if (row[8] != kUnchanged) g.harmonics = toFloat(row[8] * kLevelUnit);
    setIfGiven(row[1], g.slots[SlotOsc1Level].select);
    setIfGiven(row[4], g.slots[SlotOsc2Level].select);
    setIfGiven(row[2], g.slots[SlotOsc1Pitch].select);
    if (row[5] != kUnchanged) {
        const double detune = maths::pow(kSemitone, (row[5] - 127) * kHalfLevelUnit);
        g.phaseStep[0][1] = toFloat(detune * g.player->inverseSampleRate);
    }
    setIfGiven(row[7], g.slots[SlotOsc2Pitch].select);
    g.volumeByte = row[6];  // taken even when 255: full level
    g.volume = toFloat(row[6] * kVolumeUnit);
    setIfGiven(row[12], g.slots[SlotCutoff].select);
    setIfGiven(row[13], g.slots[SlotResonance].select);
}

// Chord notes fill voice places 1 and 2 in order, as ratios to the main note
// taken with the detune in force now. Under a 0 Hz main note no ratio can be
// formed, so no chord voice joins it.
void addChord(Generator& g, const uint8_t* row, uint8_t voiceCount, float mainFrequency) {
    if (mainFrequency == 0) return;
    for (int v = 1; v <= 2; ++v) {
        if (v >= voiceCount) break;
        const uint8_t b = row[14 + 2 * v];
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

void setGenerator(Generator& g, const uint8_t* row, uint8_t voiceCount) {
    applyParameters(g, row);

    g.slideActive = g.slidePending;
    g.slidePending = 0;

    uint8_t note = row[14];
    if (g.firstSet) {
        g.noteFrequency = 0;
        g.firstSet = 0;
        note = 0;
    }
    if (!isNote(note)) {
        g.slideActive = 0;
        return;
    }

    if (row[15] != kUnchanged) g.slidePending = row[15];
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
