/*
 * Cuts song source into tokens that carry their line and column, both counted from 1, and throws
 * SourceError at the first thing it cannot accept. The reader holds only a view and a position:
 * the text must outlive it, and next goes on behind the line the last call consumed.
 */
#include "tools/zul/source_lines.h"

namespace zul {

namespace {

// Counting '\r' as a blank makes lines that end in CRLF read like those that end in LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x20 && !isBlank(c)) || u == 0x7F;
}

[[noreturn]] void controlCharacter(const SourcePlace& at, char c) {
    throw SourceError{at, "control character " + std::to_string(static_cast<unsigned char>(c)) + " in the text"};
}

}  // namespace

SourceLineReader::SourceLineReader(std::string_view text) : text_(text) {
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) start_ = kByteOrderMark.size();
}

bool SourceLineReader::next(SourceLine& out) {
    while (start_ < text_.size()) {
        size_t end = text_.find('\n', start_);
        if (end == std::string_view::npos) end = text_.size();
        const std::string_view line = text_.substr(start_, end - start_);
        start_ = end + 1;
        // Empty and comment lines are counted too, so the numbers match those of a text editor.
        out.number = ++number_;
        out.tokens.clear();
        size_t i = 0;
        while (i < line.size()) {
            if (isBlank(line[i])) {
                ++i;
                continue;
            }
            const SourcePlace at{number_, static_cast<int>(i) + 1};
            if (line[i] == '#') break;
            size_t j = i + 1;
            if (line[i] == '"') {
                j = line.find('"', i + 1);
                if (j == std::string_view::npos) throw SourceError{at, "the quoted text has no closing '\"'"};
                // The token keeps both quotes: "a b" at the start of a line gives j = 5 and a text
                // of five characters.
                ++j;
            } else {
                while (j < line.size() && !isBlank(line[j])) ++j;
            }
            for (size_t k = i; k < j; ++k)
                if (isControl(line[k])) controlCharacter({number_, static_cast<int>(k) + 1}, line[k]);
            if (out.tokens.size() == kMaxTokensPerLine)
                throw SourceError{at, "the line has more than " + std::to_string(kMaxTokensPerLine) + " words"};
            out.tokens.push_back(Token{std::string(line.substr(i, j - i)), at});
            i = j;
        }
        if (!out.tokens.empty()) return true;
    }
    return false;
}

}  // namespace zul
