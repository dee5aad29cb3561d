#include "tools/zul/source_lines.h"

namespace zul {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::vector<SourceLine> splitSourceLines(std::string_view text) {
    std::vector<SourceLine> lines;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        SourceLine out{number, {}};
        size_t i = 0;
        while (i < line.size()) {
            if (isBlank(line[i])) {
                ++i;
                continue;
            }
            const SourcePlace at{number, static_cast<int>(i) + 1};
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c < 0x20 || c == 0x7F) throw SourceError{at, "control character " + std::to_string(c) + " in the text"};
            if (c == '#') break;
            size_t j = i;
            if (c == '"') {
                j = line.find('"', i + 1);
                if (j == std::string_view::npos) throw SourceError{at, "the quoted text has no closing '\"'"};
                ++j;
            } else {
                while (j < line.size() && !isBlank(line[j])) ++j;
            }
            out.tokens.push_back(Token{std::string(line.substr(i, j - i)), at});
            i = j;
        }
        if (!out.tokens.empty()) lines.push_back(std::move(out));
        start = end + 1;
    }
    return lines;
}

}  // namespace zul
