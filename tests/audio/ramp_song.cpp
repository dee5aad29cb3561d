/*
 * Supplies a catalog with one module type and a song image that uses it for two modules. Each Ramp
 * keeps its own frame count, which render writes out as samples and carries on from call to call,
 * so the samples do not depend on how the frames are split into blocks. reset puts the count back
 * to 0.
 */
#include "tests/audio/ramp_song.h"

#include "tests/support/song_builder.h"

namespace kel::test {

namespace {

struct Ramp : Module {
    uint32_t count = 0;
};

Module* create() { return new Ramp(); }
void destroy(Module* m) { delete static_cast<Ramp*>(m); }
uint8_t init(Module*) { return ModuleFlags::Source; }
void set(Module*, const uint8_t*, uint8_t) {}
void reset(Module* m) { static_cast<Ramp*>(m)->count = 0; }
void render(Module* m, float* mono, int32_t frames, float*) {
    Ramp& ramp = *static_cast<Ramp*>(m);
    for (int32_t j = 0; j < frames; ++j) {
        // The remainder keeps samples at 29999 or below, which fits 16 bits.
        mono[j] = static_cast<float>(ramp.count % 30000);
        ++ramp.count;
    }
}
uint32_t oneByte(uint8_t) { return 1; }
uint64_t noMemory(const uint8_t*, int32_t) { return 0; }

const ModuleKind kRamp = {"Ramp", create, destroy, {init, set, render, reset}, oneByte, noMemory, nullptr};

}  // namespace

const ModuleCatalog& rampCatalog() {
    static const ModuleKind* const kinds[] = {&kRamp};
    static const ModuleCatalog catalog = {kinds, 1};
    return catalog;
}

std::vector<uint8_t> rampSong() {
    SongBuilder song;
    ModuleSpec ramp;
    ramp.fixedBytes = 1;
    ramp.initialRow = {0};
    ramp.patterns = {repeatRow({0})};
    ramp.data = {0};
    const int sounding = song.addModule(ramp);
    const int muted = song.addModule(ramp);
    song.addRoute(sounding, 0);
    song.addTrack(sounding, {16});
    song.addTrack(muted, {2});
    return song.build();
}

}  // namespace kel::test
