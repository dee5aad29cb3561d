#include "modules/generator/generator_envelope.h"

#include "engine/exact_math.h"
#include "engine/float_constants.h"

namespace kel {

namespace {

constexpr double kLevelUnit = kInv127;
constexpr double kSegmentUnit = 3.075787390116602e-05;    // 1/32512 as float
constexpr double kWaveScale = 32760.0;

// Samples in the segment from time a to time b. Times out of order give a
// length of 0 or less: such a segment adds nothing.
int64_t segmentLength(int j, int dt, int32_t rowFrames, uint8_t rows) {
    if (j == kCustomWaveEnvelope) return truncToInt32(dt * kLevelUnit * 2048.0 + 1.0);
    const int64_t perRow = truncToInt32(rowFrames * (dt * kLevelUnit));
    return perRow * rows + 1;
}

}  // namespace

void buildEnvelope(Envelope& envelope, int j, const EnvelopeDefinition& definition, int32_t rowFrames) {
    envelope = Envelope{};
    envelope.definition = definition;
    if (definition.bytes == nullptr || definition.pointCount == 0) return;
    if (rowFrames < 0) rowFrames = 0;

    envelope.capacity = static_cast<int64_t>(envelopeNominalLength(j, definition, rowFrames)) + kEnvelopeSpareSamples;
    // Zeroed, so that the custom wave reads silence past its filled part.
    envelope.samples = std::make_unique<float[]>(static_cast<size_t>(envelope.capacity));
    float* out = envelope.samples.get();

    const bool wave = j == kCustomWaveEnvelope;
    const double bottom = toFloat(definition.bipolar() * kLevelUnit);
    int64_t count = 0;
    for (int k = 0; k + 1 < definition.pointCount; ++k) {
        const int dt = definition.time(k + 1) - definition.time(k);
        const int64_t n = segmentLength(j, dt, rowFrames, definition.rows());
        if (n <= 0) continue;
        const int levelFrom = definition.level(k);
        const int levelTo = definition.level(k + 1);
        double v = levelFrom * 256.0 * kSegmentUnit;
        const double step = n > 1 ? (levelTo - levelFrom) * 256.0 * kSegmentUnit / static_cast<double>(n - 1) : 0.0;
        for (int64_t i = 0; i < n; ++i) {
            // Ordered times always fit; the bound only matters for definitions
            // that break the format.
            if (count == envelope.capacity) break;
            out[count++] = toFloat(wave ? (1.0 - 2.0 * v) * kWaveScale : (bottom + 1.0) * v - bottom);
            v = v + step;
        }
    }
    envelope.sampleCount = static_cast<int32_t>(count);
}

}  // namespace kel
