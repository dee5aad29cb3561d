// Splits song source text into lines of tokens. Tokens are separated by
// blanks; a token that begins with '#' starts a comment that runs to the end
// of the line (so "C#4" is a token, not a comment); a token that begins with
// '"' runs to the next '"'.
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

// The lines that hold tokens. Throws SourceError for an unterminated quote
// or a control character.
std::vector<SourceLine> splitSourceLines(std::string_view text);

}  // namespace zul
