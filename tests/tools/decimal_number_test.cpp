/*
 * Two tables of texts fix what parseDecimal accepts: a digit on either side of the point is
 * enough, while a leading plus, spaces, hex and named values are refused.
 */
#include "tools/song_format/decimal_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zul {
namespace {

TEST(DecimalNumber, ReadsPlainDecimalsToTheNearestDouble) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"0.5", 0.5},       {"-1.", -1.0},     {".25", 0.25},  {"2.5e-1", 0.25}, {"1E2", 100.0},
                 {"0.1", 0.1},       {"-0.0", -0.0},    {"7", 7.0},     {"1e-400", 0.0},
                 {"0.30000000000000004", 0.30000000000000004}};
    for (const auto& c : cases) {
        const std::optional<double> value = parseDecimal(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
        // -0.0 equals 0.0, so only the sign bit tells them apart.
        EXPECT_EQ(std::signbit(*value), std::signbit(c.value)) << c.text;
    }
}

TEST(DecimalNumber, RefusesWhatIsNotAPlainDecimal) {
    // "1e999" is well formed but too large for a double; the tiny "1e-400" above is accepted as
    // zero.
    for (const char* text : {"", "-", ".", "+0.5", "0x1.8p1", "inf", "nan", "1e", "1e+", ".e1", " 0.5", "0.5 ",
                             "1.2.3", "1,5", "1e999", "--1"})
        EXPECT_FALSE(parseDecimal(text).has_value()) << '"' << text << '"';
}

}  // namespace
}  // namespace zul
