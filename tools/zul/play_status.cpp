#include "tools/zul/play_status.h"

#include <cstdio>

namespace zul {

namespace {

std::string clockText(uint64_t frames, int32_t sampleRate) {
    const uint64_t tenths = frames * 10 / static_cast<uint64_t>(sampleRate);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

}  // namespace

std::string statusLine(const SongClock& clock, const kel::PlayingNow& now) {
    // An empty song has no loop: its clock just runs.
    const uint64_t inLoop = clock.loopFrames() == 0 ? now.frame : now.frame % clock.loopFrames();
    const uint64_t row = inLoop / static_cast<uint64_t>(clock.rowFrames);
    std::string text = clockText(inLoop, clock.sampleRate) + " / " + clockText(clock.loopFrames(), clock.sampleRate);
    char position[64];
    std::snprintf(position, sizeof position, "  order %llu/%d  row %02llu  tracks ",
                  static_cast<unsigned long long>(row / 16 + 1), clock.orderLength,
                  static_cast<unsigned long long>(row % 16));
    text += position;
    const int shown = clock.trackCount < 64 ? clock.trackCount : 64;
    for (int t = 0; t < shown; ++t)
        text += (now.soundingTracks >> t & 1) ? static_cast<char>('0' + (t + 1) % 10) : '-';
    return text;
}

}  // namespace zul
