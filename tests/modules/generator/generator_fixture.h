// A Generator created through its kind, with the song timing of the embedded
// song (4562 frames per row at 44100 Hz), and helpers for rows and data.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "modules/generator/generator.h"
#include "modules/generator/synth_tables.h"
#include "tests/support/module_host.h"

namespace kel::test {

struct EnvelopeSpec {
    int index;
    uint8_t rows;
    uint8_t bipolar;
    std::vector<std::pair<uint8_t, uint8_t>> points;  // (time, level)
};

// A ModuleData block: byte 0, sixteen counts, the definitions in order.
inline std::vector<uint8_t> envelopeData(const std::vector<EnvelopeSpec>& specs) {
    std::vector<uint8_t> data(17, 0);
    data[0] = 255;
    for (int j = 0; j < kEnvelopeCount; ++j)
        for (const EnvelopeSpec& definition : specs) {
            if (definition.index != j) continue;
            data[1 + j] = static_cast<uint8_t>(definition.points.size());
            data.push_back(definition.rows);
            data.push_back(definition.bipolar);
            for (auto [time, level] : definition.points) {
                data.push_back(time);
                data.push_back(level);
            }
        }
    return data;
}

// Module 1 of the embedded song: two envelopes.
inline std::vector<uint8_t> moduleOneData() {
    return envelopeData({{0, 1, 0, {{0, 127}, {30, 35}, {127, 0}}}, {1, 64, 0, {{0, 63}, {63, 124}, {127, 63}}}});
}

// A 20-byte row of 255 with the given bytes set.
inline std::vector<uint8_t> rowWith(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> row(20, 255);
    for (auto [index, value] : bytes) row[index] = value;
    return row;
}

// Sine on oscillator 1, filter bypassed, oscillator 2 off, no slots, no
// harmonics, full volume.
inline std::vector<uint8_t> plainSineRow(uint8_t note) {
    return rowWith({{0, 17}, {1, 127}, {2, 127}, {3, 0}, {4, 127}, {5, 127}, {6, 255}, {7, 127}, {8, 0},
                    {9, 0}, {10, 0}, {11, 0}, {12, 127}, {13, 127}, {14, note}, {15, 0}});
}

class GeneratorTest : public ::testing::Test {
protected:
    static constexpr int32_t kRowFrames = kSongRowFrames;

    // Creates and inits the module afresh, resets it and gives it
    // `initialRow` as song start does.
    void start(std::vector<uint8_t> moduleData, const std::vector<uint8_t>& initialRow, uint8_t voices = 1) {
        data = std::move(moduleData);
        voiceCount = voices;
        host.recreate(data.data());
        EXPECT_EQ(host.flags(), ModuleFlags::Source);
        host.start(initialRow, voiceCount);
    }
    void start(const std::vector<uint8_t>& initialRow = rowWith({})) { start(envelopeData({}), initialRow); }

    void set(const std::vector<uint8_t>& row) { host.set(row, voiceCount); }

    // Renders in chunks of at most one block, as the graph does.
    std::vector<float> render(int frames) { return host.render(std::vector<float>(static_cast<size_t>(frames), 0.0f)); }

    Generator& g() { return *static_cast<Generator*>(host.module()); }

    std::vector<uint8_t> data = envelopeData({});
    ModuleHost host{kGeneratorKind, kRowFrames, data.data()};
    PlayerState& player = host.player();
    uint8_t voiceCount = 1;
};

inline float note(int byte) { return noteTable()[byte - 1]; }

}  // namespace kel::test
