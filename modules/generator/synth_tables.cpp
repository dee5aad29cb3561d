/*
 * Fills two static arrays, one of note frequencies and one of waveforms, and hands out pointers
 * into them. buildTables must run before the pointers are read, since until then the arrays hold
 * only zeros; later calls return at once. The wave filler asks waveValue for a sample in -1..1 and
 * scales it to the stored range.
 */
#include "engine/float_constants.h"
#include "modules/generator/synth_tables.h"

#include "engine/maths.h"

namespace kel {

namespace {

float gNoteTable[kNoteSlots];
float gWaveTables[kWaveTableCount * kWavePoints];
bool gBuilt = false;

void fillNoteTable() {
    double x = 16.35;
    for (int octave = 0; octave < 9; ++octave) {
        for (int semitone = 0; semitone < 12; ++semitone) {
            // Each octave spans 16 slots but only 12 are written, so the rest keep their static
            // zero. x runs on across octaves: octave 3, semitone 9 is entry 57, about 219.98.
            gNoteTable[16 * octave + semitone] = static_cast<float>(x);
            x = x * 1.0594630943592953;
        }
    }
}

double waveValue(int t, double x, MsvcRand& rand) {
    const double twoPi = kTwoPi;
    const double halfPi = 1.5707963705062866;       // pi / 2 as float
    const double noiseAngle = 0.00019175345369149;  // 2 pi / 32767 as float
    switch (t) {
        case WaveSine: return maths::sin(x * twoPi);
        // The midpoint, j = 1024 with x exactly 0.5, still gives 1.0.
        case WaveSquare: return x > 0.5 ? -1.0 : 1.0;
        case WaveSaw: return 2.0 * x - 1.0;
        case WaveQuarterCosine: return 2.0 * maths::sin((x + 1.0) * halfPi) - 1.0;
        case WaveTriangle:
            if (x < 0.25) return 4.0 * x;
            if (x < 0.75) return 2.0 - 4.0 * x;
            return 4.0 * x - 4.0;
        case WaveNoise: return maths::cos(rand.next() * noiseAngle);
        default: return 0.0;
    }
}

void fillWaveTables() {
    // Only the noise table draws from this, one number a point, so its contents are the same on
    // every run.
    MsvcRand rand;
    for (int t = 0; t < kWaveTableCount; ++t) {
        for (int j = 0; j < kWavePoints; ++j) {
            const double x = j * static_cast<double>(1.0f / 2048.0f);
            gWaveTables[t * kWavePoints + j] = static_cast<float>(waveValue(t, x, rand) * 32760.0);
        }
    }
}

}  // namespace

// Called while songs load, on one thread at a time and before any thread
// renders, so the flag needs no lock; built once, the tables never change.
void buildTables() {
    if (gBuilt) return;
    fillNoteTable();
    fillWaveTables();
    gBuilt = true;
}

bool tablesBuilt() { return gBuilt; }

const float* noteTable() { return gNoteTable; }

const float* waveTable(int t) { return gWaveTables + t * kWavePoints; }

}  // namespace kel
