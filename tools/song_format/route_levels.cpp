/*
 * Converts route gains and pans between decimals and their stored 16-bit units, and words them for
 * messages.
 */
#include "tools/song_format/route_levels.h"

#include <cmath>
#include <cstdio>

namespace zul {

namespace {

constexpr double kUnit = 16384.0;

// The decimal of stored value 0.
double offset(RouteLevel level) { return level == RouteLevel::Pan ? -1.0 : 0.0; }

}  // namespace

std::optional<uint16_t> routeLevelUnits(RouteLevel level, double value) {
    // A pan of 0.3 gives 1.3 * 16384 = 21299.2, stored as 21299.
    const double units = std::nearbyint((value - offset(level)) * kUnit);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too. A
    // gain of 4.0 would need 65536 and is refused.
    if (!(units >= 0 && units <= 65535)) return std::nullopt;
    return static_cast<uint16_t>(units);
}

std::string routeLevelRange(RouteLevel level) {
    return level == RouteLevel::Pan
               ? "from -1.0 (left) through 0.0 (centre) to 1.0 (right), and on to 2.99994 with the left channel inverted"
               : "from 0.0 to 3.99994 (1.0 is unity)";
}

std::string panText(uint16_t pan) {
    const double value = pan / kUnit - 1.0;
    char text[48];
    // Beyond the right the left channel's factor is negative and shown as well: 49152 reads
    // "+2.000 (49152; left -1.000)".
    if (pan > 32768)
        std::snprintf(text, sizeof text, "%+.3f (%u; left %.3f)", value, pan, 1.0 - value);
    else
        std::snprintf(text, sizeof text, "%+.3f (%u)", value, pan);
    return text;
}

}  // namespace zul
