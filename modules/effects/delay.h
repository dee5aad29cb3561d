// The Delay (type 3): a mono feedback delay line whose length is set in rows
// or in frames; its output is the delayed signal only.
#pragma once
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

}  // namespace kel
