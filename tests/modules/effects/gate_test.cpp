#include "modules/effects/gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/offline_render.h"
#include "modules/module_catalog.h"
#include "tests/support/module_host.h"
#include "tests/support/song_builder.h"
#include "tests/support/test_modules.h"

namespace kel {
namespace {

using test::Row;

// A Gate given its initial row after reset, as at song start.
struct GateUnderTest : test::ModuleHost {
    explicit GateUnderTest(const Row& initialRow, int32_t rowFrames = 4562)
        : ModuleHost(kGateKind, rowFrames) {
        start(initialRow);
    }
    const Gate& state() { return *static_cast<const Gate*>(module()); }
    // The gain of every frame, seen through a constant input of 1.
    std::vector<float> gains(size_t frames) { return render(std::vector<float>(frames, 1.0f)); }
};

const float kFastestSlew = static_cast<float>(255 * static_cast<double>(static_cast<float>(1 / 44100.)) * 4.0);

TEST(Gate, UnsetFieldsStartAsAUnityAmplifier) {
    GateUnderTest gate({0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(gate.flags(), 0);
    EXPECT_EQ(kGateKind.rowBytesRead(1), 5u);
    EXPECT_EQ(kGateKind.memoryBytes(nullptr, 4562), 0u);
    const std::vector<float> in(2 * 4563 + 10, -123.5f);
    EXPECT_EQ(gate.render(in), in);
}

TEST(Gate, SwitchFrameTruncatesTheExactProduct) {
    struct Case {
        Row row;
        int32_t rowFrames;
        int32_t switchFrame;
    } cases[] = {
        {{0, 127}, 4562, 2280},  // not 2281
        {{0, 254}, 4562, 4561},  // not 4562
        {{0, 0}, 4562, 0},
        {{1, 127}, 4562, 4561},  // the new cycle length of the same row
        {{254, 254}, 4562, 1163309},
        {{254, 254}, 2646000, 674729997},  // tempo 1: the product needs 38 bits
    };
    for (const Case& c : cases) {
        GateUnderTest gate({c.row[0], c.row[1], 0xFF, 0xFF, 0xFF}, c.rowFrames);
        EXPECT_EQ(gate.state().switchFrame, c.switchFrame) << int(c.row[0]) << " " << int(c.row[1]);
    }
}

// Early level 1.0, late level 0, fastest slew: the gain leaves 1.0 exactly
// when the late target begins and returns when the next cycle starts.
TEST(Gate, CycleHasPeriodPlusOneFrames) {
    struct Case {
        uint8_t b1;
        size_t switchAt;
    } cases[] = {{127, 2280}, {254, 4561}};
    for (const Case& c : cases) {
        GateUnderTest gate({0, c.b1, 0, 0, 127});
        const std::vector<float> g = gate.gains(3 * 4563);
        for (size_t cycle = 0; cycle < 3; ++cycle) {
            const size_t start = cycle * 4563;
            EXPECT_EQ(g[start + c.switchAt - 1], 1.0f) << int(c.b1) << " cycle " << cycle;
            EXPECT_EQ(g[start + c.switchAt], 1.0f - kFastestSlew) << int(c.b1) << " cycle " << cycle;
        }
        const float last = c.b1 == 127 ? 0.0f : 1.0f - 2 * kFastestSlew;  // late target for 2283 or 2 frames
        EXPECT_EQ(g[4562], last) << int(c.b1);
        EXPECT_EQ(g[4563], c.b1 == 127 ? kFastestSlew : 1.0f - kFastestSlew) << int(c.b1) << ": rising again";
    }
}

TEST(Gate, SlewLandsExactlyOnTheTarget) {
    // Gentlest slew, both levels 0: about a quarter of a second from 1.0 to 0.
    GateUnderTest gate({0, 0, 254, 0, 0});
    const std::vector<float> g = gate.gains(12000);
    const size_t landed = std::find(g.begin(), g.end(), 0.0f) - g.begin();
    EXPECT_GE(landed, 11024u);
    EXPECT_LE(landed, 11026u);
    EXPECT_GT(g[landed - 1], 0.0f);
    for (size_t n = 1; n < landed; ++n) EXPECT_LT(g[n], g[n - 1]);
    for (size_t n = landed; n < g.size(); ++n) ASSERT_EQ(g[n], 0.0f) << n;

    // Rising to 2.0 (b4 = 254) stops on 2.0 as well.
    gate.set({0xFF, 0xFF, 0, 254, 254});
    EXPECT_EQ(gate.gains(200).back(), static_cast<float>(254 * 0.007874015718698502));
}

TEST(Gate, ByteZeroRestartsTheCycleEvenWhenRepeated) {
    GateUnderTest gate({0, 127, 0, 0, 127});
    gate.gains(1000);
    EXPECT_EQ(gate.state().framePosition, 1000);
    gate.set({0, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(gate.state().framePosition, 0);
    const std::vector<float> g = gate.gains(2281);
    EXPECT_EQ(g[2279], 1.0f);
    EXPECT_LT(g[2280], 1.0f);

    // A new length without byte 1 keeps the switch frame of the old length.
    gate.set({1, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(gate.state().periodByte, 1);
    EXPECT_EQ(gate.state().switchFrame, 2280);
}

TEST(Gate, ResetRestoresOnlyTheGain) {
    GateUnderTest gate({0, 0, 0, 0, 0});
    gate.gains(500);
    ASSERT_EQ(gate.state().currentGain, 0.0f);
    gate.reset();
    EXPECT_EQ(gate.state().currentGain, 1.0f);
    EXPECT_EQ(gate.state().framePosition, 500);
    EXPECT_EQ(gate.gains(1)[0], 1.0f - kFastestSlew);
}

// A test Tone (level 1000) through the Gate to the master. Without rows the
// cycle drifts a frame per row; a pattern carrying byte 0 on every row
// restarts it on the row grid.
TEST(Gate, RowsCarryingByteZeroKeepTheCycleOnTheRowGrid) {
    const test::CatalogWith catalog(static_cast<uint8_t>(ModuleType::Gate), kGateKind);
    for (bool restartEveryRow : {false, true}) {
        test::SongBuilder song;
        const int tone = song.addModule({.type = 0, .fixedBytes = 1, .initialRow = {10}, .data = {1}});
        test::ModuleSpec gateModule{.type = 7, .fixedBytes = 5, .initialRow = {0, 127, 0, 0, 127}};
        if (restartEveryRow) gateModule.patterns.push_back(test::repeatRow({0, 0xFF, 0xFF, 0xFF, 0xFF}));
        const int gate = song.addModule(gateModule);
        song.addRoute(tone, gate);
        song.addRoute(gate, 0);
        if (restartEveryRow) song.addTrack(gate, {16});
        const std::vector<uint8_t> image = song.build();

        OfflineRender renderer(test::imageOf(image), catalog);
        std::vector<int16_t> pcm(2 * 4564);
        renderer.render(pcm.data(), 4564);
        EXPECT_EQ(pcm[2 * 2279], 1000) << restartEveryRow;
        EXPECT_LT(pcm[2 * 2280 + 1], 1000) << restartEveryRow;
        EXPECT_EQ(pcm[2 * 4561], 0) << restartEveryRow;
        // Row 1 starts at frame 4562; the cycle's own end is a frame later.
        EXPECT_EQ(pcm[2 * 4562] > 0, restartEveryRow);
        EXPECT_GT(pcm[2 * 4563], 0) << restartEveryRow;
    }
}

}  // namespace
}  // namespace kel
