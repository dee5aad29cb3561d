// The process-wide note and wave tables. Built once by buildTables and
// read-only afterwards.
#pragma once
#include <cstdint>

namespace kel {

constexpr int kNoteSlots = 144;
constexpr int kWavePoints = 2048;
constexpr uint32_t kWaveMask = kWavePoints - 1;
constexpr int kWaveTableCount = 7;

enum WaveShape : int {
    WaveSilence = 0,
    WaveSine = 1,
    WaveSquare = 2,
    WaveSaw = 3,
    WaveQuarterCosine = 4,
    WaveTriangle = 5,
    WaveNoise = 6,
};

// Fills the NoteTable and the WaveTables unless they are built already.
void buildTables();
bool tablesBuilt();

// 144 note frequencies in Hz: note byte n (1..144) reads entry n - 1; slots
// 12..15 of every octave hold 0.
const float* noteTable();

// Table t (0..6) of 2048 points, full scale +-32760.
const float* waveTable(int t);

// The unseeded rand() sequence of the Microsoft C run-time, our own copy so
// that the C library's generator is neither used nor disturbed.
class MsvcRand {
public:
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};

}  // namespace kel
