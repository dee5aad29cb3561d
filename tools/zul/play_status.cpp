/*
 * Builds one line of text from a SongClock and a PlayingState, keeping nothing between calls. The
 * song frame is first folded into one loop, and the time shown, the position and the row all come
 * from that folded frame. The tracks and the peak level follow, with the bit masks choosing how
 * each name is marked.
 */
#include "tools/zul/play_status.h"

#include <cmath>
#include <cstdio>

#include "tools/zul/terminal_keys.h"

namespace zul {

namespace {

// Truncates to tenths: 249900 frames at 44100 give 56 tenths, shown as 0:05.6. sampleRate must not
// be 0.
std::string clockText(uint64_t frames, int32_t sampleRate) {
    const uint64_t tenths = frames * 10 / static_cast<uint64_t>(sampleRate);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

}  // namespace

std::string statusLine(const SongClock& clock, const std::vector<std::string>& trackNames, const PlayingState& now) {
    // An empty song has no loop: its clock just runs.
    const uint64_t loop = clock.loopFrames();
    const uint64_t inLoop = loop == 0 ? now.songFrame : now.songFrame % loop;
    const uint64_t length = now.sectionFrames != 0 ? now.sectionFrames : loop;
    const uint64_t shown = now.sectionFrames != 0 ? (inLoop - now.sectionFrom) % now.sectionFrames : inLoop;
    // Sixteen rows make a position, so row 55 reads as pos 3 row 07.
    const uint64_t row = inLoop / static_cast<uint64_t>(clock.rowFrames);
    std::string text = (now.paused ? "paused " : "") + clockText(shown, clock.sampleRate) + " / " +
                       clockText(length, clock.sampleRate);
    char position[48];
    std::snprintf(position, sizeof position, "  pos %llu row %02llu ", static_cast<unsigned long long>(row / 16),
                  static_cast<unsigned long long>(row % 16));
    text += position;
    // The masks have 64 bits, and a shift by 64 or more is undefined.
    const int tracks = clock.trackCount < 64 ? clock.trackCount : 64;
    for (int t = 0; t < tracks; ++t) {
        const std::string name =
            static_cast<size_t>(t) < trackNames.size() ? trackNames[static_cast<size_t>(t)] : std::to_string(t);
        const char key = trackKey(t);
        text += key != 0 ? std::string(" ") + key + ":" : std::string(" ");
        // Tested first, so a track both unheard and silent gets square brackets.
        if (now.unheard >> t & 1)
            text += "[" + name + "]";
        else if (now.soundingTracks >> t & 1)
            text += name;
        else
            text += "(" + name + ")";
    }
    char level[32];
    // log10(0) is not finite, so silence has its own text; a peak of 16384 gives -6.0.
    if (now.peak > 0)
        std::snprintf(level, sizeof level, "  %.1f dBFS", 20.0 * std::log10(now.peak / 32768.0));
    else
        std::snprintf(level, sizeof level, "  -inf dBFS");
    text += level;
    if (now.peak >= 32760) text += " CLIP";
    return text;
}

}  // namespace zul
