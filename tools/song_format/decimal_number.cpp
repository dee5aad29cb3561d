#include "tools/song_format/decimal_number.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace zul {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits; true if there was at least one.
bool skipDigits(std::string_view text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return at > start;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    bool digits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = skipDigits(text, at) || digits;
    }
    if (!digits) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!skipDigits(text, at)) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // The grammar above is a subset of strtod's, which rounds to nearest; the
    // text holds no locale-dependent character but the point, and no program
    // of ours changes LC_NUMERIC from "C".
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace zul
