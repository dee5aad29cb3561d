/*
 * Turns the option given into a frame count, or falls back to one loop of the song. An option's
 * text must parse to its last character and is held to a limit derived from kMaxRenderFrames
 * before it is scaled to frames, so no option yields more than that. Refusals quote the text as
 * typed.
 */
#include "tools/zul/render_length.h"

#include <charconv>
#include <cmath>

#include "tools/session/input_error.h"

namespace zul {

namespace {

constexpr double kFramesPerSecond = 44100.0;

[[noreturn]] void refuse(const char* option, const std::string& range, const std::string& text) {
    throw InputError(std::string(option) + " must be " + range + ", not " + text);
}

uint64_t wholeNumber(const char* option, const std::string& text, uint64_t max, const std::string& range) {
    uint64_t value = 0;
    // An unsigned value takes no sign or leading space; `end` shows up a tail, as in 12x, and
    // `error` an overflow.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        refuse(option, range, text);
    return value;
}

}  // namespace

uint64_t renderFrames(const RenderLength& length, uint64_t loopFrames) {
    if (length.frames) {
        const std::string range = "a whole number of frames from 0 to " + std::to_string(kMaxRenderFrames);
        return wholeNumber("--frames", *length.frames, kMaxRenderFrames, range);
    }
    if (length.seconds) {
        // Rounded down to 398915783, so the limit named in the message is itself accepted.
        const double maxSeconds = std::floor(static_cast<double>(kMaxRenderFrames) / kFramesPerSecond);
        const std::string range = "a number of seconds from 0 to " + std::to_string(static_cast<uint64_t>(maxSeconds));
        const std::string& text = *length.seconds;
        double seconds = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // from_chars also reads nan and inf; the negated comparisons refuse NaN, for which every
        // ordering is false.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0) ||
            !(seconds <= maxSeconds))
            refuse("--seconds", range, text);
        return static_cast<uint64_t>(std::llround(seconds * kFramesPerSecond));
    }
    if (length.loops) {
        // Dividing first keeps the product below in range: a loop of 1000000 frames allows
        // 17592186 loops. An empty song would divide by 0.
        const uint64_t maxLoops = loopFrames == 0 ? kMaxRenderFrames : kMaxRenderFrames / loopFrames;
        const std::string range = "a whole number from 0 to " + std::to_string(maxLoops) + " for this song";
        return wholeNumber("--loops", *length.loops, maxLoops, range) * loopFrames;
    }
    return loopFrames;
}

}  // namespace zul
