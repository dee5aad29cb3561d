// Splits song source text into lines of tokens, one line at a time. Tokens
// are separated by blanks; a token that begins with '#' starts a comment that
// runs to the end of the line (so "C#4" is a token, not a comment); a token
// that begins with '"' runs to the next '"'. A UTF-8 byte-order mark at the
// start is skipped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/zul/song_source.h"

namespace zul {

struct Token {
    std::string text;
    SourcePlace at;
};

struct SourceLine {
    int number = 0;
    std::vector<Token> tokens;  // never empty
};

// No line of a song needs more tokens: the longest row has 65280 values and
// as many separators.
constexpr size_t kMaxTokensPerLine = 1 << 17;

class SourceLineReader {
public:
    explicit SourceLineReader(std::string_view text);

    // The next line that holds tokens; false at the end of the text. Throws
    // SourceError for an unterminated quote, a control character or a line
    // of more than kMaxTokensPerLine tokens.
    bool next(SourceLine& line);

private:
    std::string_view text_;
    size_t start_ = 0;  // of the next line
    int number_ = 0;    // of the last line read
};

// The UTF-8 byte-order mark some editors put at the start of a text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace zul
