// Route gains and pans as song source writes them: the stored whole number
// (0 to 65535, in units of 1/16384) or a number with a decimal point. A gain
// is stored / 16384, from 0.0 to 3.99994 (1.0 is unity). A pan is
// stored / 16384 - 1: -1.0 is the left channel only, 0.0 the centre, 1.0 the
// right channel only; on beyond 1.0, up to 2.99994, the right channel keeps
// the route's gain and the left one turns negative, g x (1 - pan), reaching
// about -2g: the two channels in opposite phase. Every stored value has a
// decimal, so the notation covers the whole field.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zul {

enum class RouteLevel { Gain, Pan };

// The stored value nearest to a decimal, or nothing when that lies outside
// 0 to 65535.
std::optional<uint16_t> routeLevelUnits(RouteLevel level, double value);

// The decimals a level takes, for messages: "from 0.0 to 3.99994".
std::string routeLevelRange(RouteLevel level);

// A pan for people: "+0.300 (21299)", beyond the right "+1.600 (42598; left -0.600)".
std::string panText(uint16_t pan);

}  // namespace zul
