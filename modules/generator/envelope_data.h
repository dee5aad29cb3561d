// The layout of a Generator's ModuleData block: one ignored byte, sixteen
// point counts, then one definition per present envelope, packed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel {

constexpr int kEnvelopeCount = 16;
constexpr int kCustomWaveEnvelope = 15;
constexpr uint32_t kEnvelopeHeaderBytes = 17;
constexpr uint32_t kEnvelopeSpareSamples = 256;

struct EnvelopeDefinition {
    const uint8_t* bytes = nullptr;  // null for an absent envelope
    uint8_t pointCount = 0;

    uint8_t rows() const { return bytes[0]; }
    uint8_t bipolar() const { return bytes[1]; }
    uint8_t time(int k) const { return bytes[2 + 2 * k]; }
    uint8_t level(int k) const { return bytes[3 + 2 * k]; }
};

struct EnvelopeLayout {
    EnvelopeDefinition definitions[kEnvelopeCount];
    uint32_t totalBytes = kEnvelopeHeaderBytes;  // header plus every definition
};

inline uint32_t envelopeDefinitionBytes(uint8_t pointCount) { return 2u + 2u * pointCount; }

// Locates the definitions; reads the 17 header bytes only.
inline EnvelopeLayout envelopeLayout(const uint8_t* data) {
    EnvelopeLayout layout;
    for (int j = 0; j < kEnvelopeCount; ++j) {
        const uint8_t count = data[1 + j];
        if (count == 0) continue;
        layout.definitions[j] = EnvelopeDefinition{data + layout.totalBytes, count};
        layout.totalBytes += envelopeDefinitionBytes(count);
    }
    return layout;
}

// Nominal samples of envelope j before the spare ones: rows * RowFrames, or
// one 2048-point cycle for the custom wave.
inline uint64_t envelopeNominalLength(int j, const EnvelopeDefinition& definition, int32_t rowFrames) {
    return j == kCustomWaveEnvelope ? 2048u : static_cast<uint64_t>(definition.rows()) * static_cast<uint64_t>(rowFrames);
}

}  // namespace kel
