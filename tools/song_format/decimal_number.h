// Decimal numbers in song source ("0.5", "-1", "2.5e-1"): a sign only in
// front and only '-', digits with at most one point, an optional exponent; no
// blanks, hex or words such as "inf". Read the same way in every build (some
// C++ libraries lack the floating-point std::from_chars).
#pragma once
#include <optional>
#include <string_view>

namespace zul {

// The nearest double to `text`, or nothing if it is not such a number or
// lies beyond the doubles.
std::optional<double> parseDecimal(std::string_view text);

}  // namespace zul
