// The Gate (type 7): a mono effect that multiplies its input by a gain
// slewing toward one of two levels, switched in a cycle of whole rows plus
// one frame. Only a row carrying byte 0 restarts the cycle.
#pragma once
#include <cstdint>

#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kGateKind;
extern const ModuleDescription kGateDescription;

enum GateByte : int { GatePeriod, GateSwitch, GateSlew, GateLateLevel, GateEarlyLevel, GateByteCount };

// The switch frame for switch byte b and a cycle of periodByte + 1 rows: the
// exact integer product (beyond 32 bits at slow tempos) times 1/254 as a float,
// in double, truncated.
int32_t gateSwitchFrame(int32_t periodByte, int32_t rowFrames, uint8_t b);
// Largest gain change per frame for slew byte b.
float gateSlewStep(uint8_t b, float inverseSampleRate);

// Fields that no row has set start as a unity amplifier: both levels 1.0, a
// one-row cycle switching at frame 0 and the gentlest slew (see init).
struct Gate : Module {
    int32_t periodByte;   // the cycle spans periodByte + 1 rows (plus one frame)
    int32_t switchFrame;  // cycle position where the target turns from early to late
    float slewStep;       // largest gain change per frame
    float lateLevel;
    float earlyLevel;
    float currentGain;
    int32_t framePosition;  // 0 to period inclusive
};

}  // namespace kel
