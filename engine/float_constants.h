// Conversion constants that enter the arithmetic as single-precision floats:
// each is its exact value rounded to float once, here, and used as a double
// wherever it multiplies (a test pins their bits).
#pragma once

namespace kel {

constexpr float kInv127 = static_cast<float>(1.0 / 127);      // levels: 127 gives 1.0
constexpr float kInv254 = static_cast<float>(1.0 / 254);      // fractions
constexpr float kInv255 = static_cast<float>(1.0 / 255);      // the Generator's volume
constexpr float kInv32760 = static_cast<float>(1.0 / 32760);  // full scale of a sample
constexpr float kInv65535 = static_cast<float>(1.0 / 65535);  // the master volume
constexpr float kTwoPi = static_cast<float>(6.283185307179586);

}  // namespace kel
