// The Delay (type 3): a mono feedback delay line whose length is set in rows
// or in frames; its output is the delayed signal only.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kDelayKind;
extern const ModuleDescription kDelayDescription;

// Bytes 0 and 3 mean nothing; a Delay's usual layout is one voice of three
// bytes after one fixed byte.
enum DelayByte : int { DelayUnused0, DelayLength, DelayFeedback, DelayUnused3, DelayByteCount };

// Line length in frames for length byte b (not 0xFF): b + 1 rows below 16, else b - 15 frames.
inline int32_t delayLengthFrames(uint8_t b, int32_t rowFrames) { return b < 16 ? (b + 1) * rowFrames : b - 15; }
constexpr double kDelayFeedbackUnit = 0.015625;  // 1/64: byte 64 is no feedback

// Before a row sets them the line is one frame long with no feedback, which
// passes the input through unchanged (render needs a length of at least 1).
struct Delay : Module {
    int32_t length = 1;
    float feedback = 0;
    std::unique_ptr<float[]> buffer;
    int32_t readPos = 0;
    int32_t capacity = 0;
};

}  // namespace kel
