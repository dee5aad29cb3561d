/*
 * Turns song text into a SongSource, or into the first SourceError met. Parser takes one line at a
 * time, and the context left by earlier lines decides whether a line that starts with no keyword
 * is a pattern row, an order line or an error. References to modules and patterns are kept as
 * tokens while the lines are read, and resolve() turns them into numbers at the end, so a song may
 * name things before it defines them. Errors travel as exceptions inside the file and leave
 * parseSongSource as a value. The last functions judge from the first word alone whether a text is
 * a song source or nearly one.
 */
#include "tools/song_format/song_source_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "engine/song_image.h"
#include "modules/module_catalog.h"
#include "tools/song_format/decimal_number.h"
#include "tools/song_format/note_names.h"
#include "tools/song_format/route_levels.h"
#include "tools/song_format/source_lines.h"

namespace zul {

namespace {

// These words leave the current module, pattern or order list. They are also the words that
// looksLikeSongSource accepts as the start of a song, so a keyword added here widens that test
// too.
const std::set<std::string_view> kTopKeywords = {"signature", "tempo", "volume", "positions", "size", "bytes",
                                                 "module",    "route", "track",  "order"};
// These words act on the module written last, so they are refused once another top keyword or the
// order list has closed it.
const std::set<std::string_view> kModuleKeywords = {"envelope", "spare",   "data",   "data-at",
                                                    "patterns-at", "columns", "initial", "pattern",
                                                    "sample"};

// Being noreturn matters: moduleNumber and orderEntry end in a call to fail instead of a return.
// The thrown SourceError is caught in parseSongSource.
[[noreturn]] void fail(const SourcePlace& at, const std::string& message) { throw SourceError{at, message}; }
[[noreturn]] void fail(const Token& token, const std::string& message) { fail(token.at, message); }

// Module, track and pattern names must not be keywords. An order line may begin with a pattern
// name, and a pattern called "tempo" there would be taken for a tempo statement by parseLine.
bool isKeyword(std::string_view word) { return kTopKeywords.count(word) > 0 || kModuleKeywords.count(word) > 0; }

// The first character is never a digit, so a name cannot pass isDigits. moduleNumber and
// orderEntry depend on that to tell names from numbers.
bool isIdentifier(std::string_view text) {
    // The cast is needed because isalpha is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Decimal digits only, without "0x", so a hex token does not count as a number where a name is
// also possible.
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decimal, or hex after "0x": "0x1F" gives 31. Signs, spaces, trailing characters and values over
// 64 bits give nullopt. A bare "0x" is too short for the hex branch, and the decimal reading stops
// at the x and fails.
std::optional<uint64_t> parseUnsigned(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// `max` itself is allowed. Callers cast the result to a narrower type straight away, so the limit
// they pass is what keeps that cast from losing bits.
uint64_t number(const Token& token, uint64_t max, const char* what) {
    const std::optional<uint64_t> value = parseUnsigned(token.text);
    if (!value) fail(token, std::string(what) + " must be a number, not \"" + token.text + "\"");
    if (*value > max) fail(token, std::string(what) + " " + token.text + " is beyond " + std::to_string(max));
    return *value;
}

// A run of dots of any length counts, so a column can be padded to the width of its neighbours.
bool isNoChange(std::string_view text) { return !text.empty() && text.find_first_not_of('.') == std::string_view::npos; }

// One byte of a row: a number, dots for 0xFF, or a note name in note columns.
uint8_t rowValue(const Token& token, uint8_t type, uint32_t column) {
    if (isNoChange(token.text)) return 0xFF;
    // Note names go first in a note column; a token that is no note name falls through and may
    // still be a plain number.
    if (isNoteColumn(type, column)) {
        if (const std::optional<uint8_t> note = parseNoteName(token.text)) return *note;
    }
    const std::optional<uint64_t> value = parseUnsigned(token.text);
    if (!value) {
        fail(token, "column " + columnName(type, column) + ": \"" + token.text + "\" is not " +
                        (isNoteColumn(type, column) ? "a note, a number or '.'" : "a number or '.'"));
    }
    // A written 255 is accepted and stores the same byte as dots do.
    if (*value > 255) fail(token, "column " + columnName(type, column) + ": " + token.text + " is beyond 255");
    return static_cast<uint8_t>(*value);
}

// Hex byte tokens of raw blocks: an even number of hex digits each.
void appendHexBytes(const std::vector<Token>& tokens, size_t first, std::vector<uint8_t>& out) {
    // One token may hold many bytes: "0a1bff" appends 0x0a, 0x1b, 0xff. Bytes before a bad pair
    // are already in `out` when fail throws, which does no harm because the whole song is then
    // dropped.
    for (size_t i = first; i < tokens.size(); ++i) {
        const std::string& text = tokens[i].text;
        if (text.size() % 2 != 0) fail(tokens[i], "raw bytes are pairs of hex digits, \"" + text + "\" is not");
        for (size_t k = 0; k < text.size(); k += 2) {
            uint8_t value = 0;
            const auto [end, error] = std::from_chars(text.data() + k, text.data() + k + 2, value, 16);
            // The end check catches a half-good pair: in "1g" from_chars reads the 1 without an
            // error but stops one character early. It also refuses an "0x" prefix here.
            if (error != std::errc() || end != text.data() + k + 2)
                fail(tokens[i], "raw bytes are pairs of hex digits, \"" + text + "\" is not");
            out.push_back(value);
        }
    }
}

// "N:" at the start of a row or order line: the index the line must have.
bool checkIndexPrefix(const std::vector<Token>& tokens, size_t& next, size_t expected, const char* what) {
    // The prefix is optional. Without one, `next` stays as it was and the caller reads the first
    // token as a value.
    const std::string& text = tokens[0].text;
    if (text.size() < 2 || text.back() != ':' || !isDigits(std::string_view(text).substr(0, text.size() - 1)))
        return false;
    // An index too large for 64 bits becomes UINT64_MAX, which cannot match and so ends in the
    // ordinary mismatch error. Only the value counts: "03:" is right for row 3.
    const uint64_t index = parseUnsigned(std::string_view(text).substr(0, text.size() - 1)).value_or(UINT64_MAX);
    if (index != expected)
        fail(tokens[0], std::string("this line is ") + what + " " + std::to_string(expected) + ", not " +
                            std::to_string(index));
    next = 1;
    return true;
}

// The names as written, held until resolve() because a route may come before the modules it joins.
// Entry r belongs to song_.routes[r].
struct PendingRoute {
    Token source, destination;
};
// Entry k belongs to song_.tracks[k]; the module may be defined further down.
struct PendingTrack {
    Token module;
};
// One order line: its entries, one per track, fill `count` positions.
struct PendingOrder {
    // Counted from 0 over the whole order list, repeats included.
    size_t firstPosition;
    size_t count;
    std::vector<Token> entries;
};

// Good for one parse only: the lines build up song_ and parse() moves it out at the end.
class Parser {
public:
    explicit Parser(uint64_t maxImageBytes) : maxImageBytes_(maxImageBytes) {}

    SongSource parse(std::string_view text) {
        SourceLineReader lines(text);
        SourceLine line;
        while (lines.next(line)) parseLine(line);
        // A pattern that ends with the text has no following keyword to trigger the row count
        // check, so it is made here.
        endPattern();
        // Must come after the last line, when the modules and patterns are all known.
        resolve();
        return std::move(song_);
    }

private:
    // Which lines may come next. Pattern and Order are the states in which a line need not start
    // with a keyword; Module also accepts module statements; Top accepts top keywords only.
    enum class Context { Top, Module, Pattern, Order };

    void parseLine(const SourceLine& line) {
        const std::vector<Token>& t = line.tokens;
        // Needs a line with at least one token.
        const std::string& word = t[0].text;
        if (!isKeyword(word)) {
            if (context_ == Context::Pattern) return parseRow(t);
            if (context_ == Context::Order) return parseOrderLine(t);
            fail(t[0], "\"" + word + "\" is not a keyword");
        }
        // Has to run before the context is tested or changed: it checks that an open pattern is
        // complete and turns Pattern into Module, so that a module statement after a pattern
        // passes the test below.
        endPattern();
        if (kModuleKeywords.count(word) > 0) {
            if (context_ == Context::Top || context_ == Context::Order)
                fail(t[0], "\"" + word + "\" belongs to a module: write it after a module line");
            return parseModuleStatement(t);
        }
        // Set before the word is handled, so any top keyword closes the module; module and order
        // then set their own context. After a tempo line, for example, "initial" is refused until
        // the next module line.
        context_ = Context::Top;
        if (word == "signature") return parseSignature(t);
        if (word == "tempo") {
            expectCount(t, 2, "tempo N");
            song_.tempo = static_cast<uint16_t>(number(t[1], 65535, "tempo"));
            song_.tempoPlace = t[0].at;
        } else if (word == "volume") {
            expectCount(t, 2, "volume N");
            song_.masterVolume = static_cast<uint16_t>(number(t[1], 65535, "volume"));
        } else if (word == "positions") {
            expectCount(t, 2, "positions N");
            // Not stored as the length yet. resolve() compares it with the order list, or uses it
            // as the length when there are no tracks.
            positions_ = static_cast<uint16_t>(number(t[1], 65535, "positions"));
            song_.positionsPlace = t[0].at;
        } else if (word == "size") {
            expectCount(t, 2, "size N");
            song_.size = static_cast<uint32_t>(number(t[1], maxImageBytes_, "size"));
            song_.sizePlace = t[0].at;
        } else if (word == "bytes") {
            if (t.size() < 2) fail(t[0], "expected: bytes OFFSET HEX…");
            SourceBytes raw{static_cast<uint32_t>(number(t[1], maxImageBytes_, "offset")), {}, t[0].at};
            appendHex(t, 2, raw.bytes);
            song_.rawBytes.push_back(std::move(raw));
        } else if (word == "module") {
            parseModule(t);
        } else if (word == "route") {
            parseRoute(t);
        } else if (word == "track") {
            parseTrack(t);
        } else if (word == "order") {
            expectCount(t, 1, "order (then one line per position)");
            // parseOrderLine reads tracks[0] without asking, so this check is its guard.
            if (song_.tracks.empty()) fail(t[0], "the order list needs tracks: write the track lines first");
            // A second order line does not start over: later entries are added behind the
            // positions already there.
            context_ = Context::Order;
        }
    }

    // Counts bytes the song will hold before they are allocated: no source
    // makes more than the largest image.
    void make(uint64_t bytes, const Token& token) {
        // The total only grows and covers rows, patterns, raw bytes and order entries together.
        // Calls must stand before the matching allocation, or a short text with large repeat
        // counts could claim the memory first.
        made_ += bytes;
        if (made_ > maxImageBytes_)
            fail(token, "the song grows beyond " + std::to_string(maxImageBytes_) + " bytes, the most an image holds");
    }

    void appendHex(const std::vector<Token>& t, size_t first, std::vector<uint8_t>& out) {
        // Two digits make one byte, so "0a1bff" counts 3. All tokens are counted before the first
        // is decoded; an odd length is rounded down here and refused by appendHexBytes.
        for (size_t i = first; i < t.size(); ++i) make(t[i].text.size() / 2, t[i]);
        appendHexBytes(t, first, out);
    }

    static void expectCount(const std::vector<Token>& t, size_t count, const char* form) {
        // Points at the first token too many, or at the keyword when something is lacking.
        if (t.size() != count) fail(t.size() > count ? t[count] : t[0], std::string("expected: ") + form);
    }

    void parseSignature(const std::vector<Token>& t) {
        // The token still carries its quotes, so four characters make a size of 6 and character i
        // sits at 1 + i. The size is in bytes: a character that takes several bytes uses up
        // several of the four.
        if (t.size() == 2 && t[1].text.size() == 6 && t[1].text.front() == '"') {
            for (int i = 0; i < 4; ++i) song_.signature[i] = static_cast<uint8_t>(t[1].text[1 + i]);
            return;
        }
        if (t.size() != 5) fail(t[0], "expected: signature \"ABCD\" (four characters) or four numbers");
        for (int i = 0; i < 4; ++i) song_.signature[i] = static_cast<uint8_t>(number(t[1 + i], 255, "signature byte"));
    }

    void parseModule(const std::vector<Token>& t) {
        if (t.size() < 3) fail(t[0], "expected: module NAME TYPE [voices N] [fixed N] [pervoice N]");
        // Module numbers start at 1 and must fit a byte, with 0 kept for the master, which leaves
        // 1 to 255.
        if (song_.modules.size() == 255) fail(t[0], "a song has at most 255 modules");
        SourceModule module;
        module.name = t[1].text;
        // "master" is refused because resolve() reads it as a route's destination 0, so a module
        // of that name could not be reached.
        if (!isIdentifier(module.name) || module.name == "master" || isKeyword(module.name))
            fail(t[1], "\"" + module.name + "\" cannot name a module: use letters, digits, '_' and '-', not a keyword");
        for (const SourceModule& other : song_.modules)
            if (other.name == module.name) fail(t[1], "there is already a module named " + module.name);
        const std::optional<uint8_t> type = moduleTypeByName(t[2].text);
        if (!type)
            fail(t[2], "\"" + t[2].text + "\" is not a module type (" + moduleTypeNames() + ")");
        module.type = *type;
        // The type sets the row layout first, and the voices, fixed and pervoice options below
        // replace single parts of it.
        module.layout = defaultRowLayout(*type);
        module.at = t[0].at;
        for (size_t i = 3; i < t.size(); i += 2) {
            if (i + 1 >= t.size()) fail(t[i], "\"" + t[i].text + "\" needs a value");
            const uint8_t value = static_cast<uint8_t>(number(t[i + 1], 255, t[i].text.c_str()));
            if (t[i].text == "voices")
                module.layout.voices = value;
            else if (t[i].text == "fixed")
                module.layout.fixedBytes = value;
            else if (t[i].text == "pervoice")
                module.layout.bytesPerVoice = value;
            else
                fail(t[i], "\"" + t[i].text + "\" is not voices, fixed or pervoice");
        }
        make(module.layout.rowLength(), t[0]);
        // 0xFF is what dots stand for in a row, so a module without an "initial" line starts with
        // nothing set.
        module.initialRow.assign(module.layout.rowLength(), 0xFF);
        // Patterns list all bytes of the row in order until a "columns" line says otherwise.
        // Resetting here keeps one module's columns from reaching the next, whose rows may be
        // shorter.
        columns_.clear();
        for (uint32_t c = 0; c < module.layout.rowLength(); ++c) columns_.push_back(c);
        // Has to be read before `module` is moved into the song on the next line.
        columnsAt_ = module.at;
        song_.modules.push_back(std::move(module));
        context_ = Context::Module;
    }

    void parseModuleStatement(const std::vector<Token>& t) {
        // There is at least one module here: the Module context is entered only after parseModule
        // has added one.
        SourceModule& module = song_.modules.back();
        const std::string& word = t[0].text;
        const uint32_t n = module.layout.rowLength();
        context_ = Context::Module;
        if (word == "envelope") {
            parseEnvelope(module, t);
        } else if (word == "spare") {
            expectCount(t, 2, "spare N");
            if (!hasEnvelopeData(module.type)) fail(t[0], "only a Generator's data has a spare byte: give other data as raw bytes");
            module.spare = static_cast<uint8_t>(number(t[1], 255, "spare"));
        } else if (word == "data") {
            // Several data lines add up to one block, in the order written.
            appendHex(t, 1, module.data);
        } else if (word == "data-at" || word == "patterns-at") {
            expectCount(t, 2, word == "data-at" ? "data-at OFFSET" : "patterns-at OFFSET");
            const uint32_t offset = static_cast<uint32_t>(number(t[1], maxImageBytes_, "offset"));
            if (word == "data-at") {
                module.dataAt = offset;
                module.dataAtPlace = t[0].at;
            } else {
                module.patternsAt = offset;
                module.patternsAtPlace = t[0].at;
            }
        } else if (word == "columns") {
            if (t.size() < 2) fail(t[0], "expected: columns NAME…");
            // Holds for the patterns that follow in this module; those already begun keep their
            // own copy of the list.
            columns_.clear();
            for (size_t i = 1; i < t.size(); ++i) {
                const std::optional<uint32_t> c = columnByName(module.type, t[i].text);
                if (!c) fail(t[i], "\"" + t[i].text + "\" is not a column of a " + moduleTypeName(module.type));
                if (*c >= n) fail(t[i], "column " + t[i].text + " is beyond the module's " + std::to_string(n) + "-byte rows");
                columns_.push_back(*c);
            }
            columnsAt_ = t[0].at;
        } else if (word == "initial") {
            // Bars only group values for the eye. Taking them out first makes the count and the
            // index c match the bytes of the row.
            std::vector<Token> values;
            for (size_t i = 1; i < t.size(); ++i)
                if (t[i].text != "|") values.push_back(t[i]);
            if (values.size() != n)
                fail(values.size() > n ? values[n] : t[0],
                     "the initial row needs " + std::to_string(n) + " values, one for each byte of the row");
            // The initial row gives all bytes in row order and ignores any "columns" line.
            for (uint32_t c = 0; c < n; ++c) module.initialRow[c] = rowValue(values[c], module.type, c);
            module.initialPlace = t[0].at;
        } else if (word == "sample") {
            parseSample(module, t);
        } else if (word == "pattern") {
            if (module.patterns.size() == 255) fail(t[0], "a module has at most 255 patterns");
            // A pattern is charged in full at its first line: with 10-byte rows that is 160 bytes.
            // parseRow therefore does not count again.
            make(uint64_t{16} * n, t[0]);
            SourcePattern pattern;
            pattern.at = t[0].at;
            pattern.columns = columns_;
            pattern.columnsAt = columnsAt_;
            size_t i = 1;
            if (i < t.size() && isDigits(t[i].text)) {
                // The number is only a check on the order, since patterns are numbered from 0 as
                // they come. The third pattern may say 2 or nothing.
                if (parseUnsigned(t[i].text).value_or(UINT64_MAX) != module.patterns.size())
                    fail(t[i], "this is pattern " + std::to_string(module.patterns.size()) + ", not " + t[i].text);
                ++i;
            }
            if (i < t.size()) {
                pattern.name = t[i].text;
                // "x" means mute in an order line, so a pattern with that name could not be played
                // by name.
                if (!isIdentifier(pattern.name) || isKeyword(pattern.name) || pattern.name == "x")
                    fail(t[i], "\"" + pattern.name + "\" cannot name a pattern");
                for (const SourcePattern& other : module.patterns)
                    if (other.name == pattern.name) fail(t[i], "module " + module.name + " already has a pattern " + pattern.name);
                ++i;
            }
            if (i < t.size()) fail(t[i], "expected: pattern [NUMBER] [NAME]");
            module.patterns.push_back(std::move(pattern));
            context_ = Context::Pattern;
        }
    }

    static void parseSample(SourceModule& module, const std::vector<Token>& t) {
        expectCount(t, 3, "sample KEY \"FILE\"");
        if (module.type != static_cast<uint8_t>(kel::ModuleType::Sampler)) fail(t[0], "only a Sampler has samples");
        // 255 is left out because that byte means no change in a row, so it could not call up a
        // sample.
        const uint8_t key = static_cast<uint8_t>(number(t[1], 254, "key"));
        if (key == 0) fail(t[1], "key 0 stops the sound: a sample's key is 1 to 254");
        for (const SourceSample& other : module.samples)
            if (other.key == key)
                fail(t[1], "key " + t[1].text + " already has a sample, on line " + std::to_string(other.at.line));
        const std::string& file = t[2].text;
        // A size below 3 is a pair of quotes with nothing between them, or less.
        if (file.size() < 3 || file.front() != '"' || file.back() != '"')
            fail(t[2], "the file is written in quotes: sample KEY \"FILE\"");
        module.samples.push_back({key, file.substr(1, file.size() - 2), t[2].at});
    }

    void parseEnvelope(SourceModule& module, const std::vector<Token>& t) {
        if (!hasEnvelopeData(module.type)) fail(t[0], "only Generators have envelopes");
        if (t.size() < 2) fail(t[0], "expected: envelope J [rows R] [bipolar B] points TIME:LEVEL…");
        const int j = static_cast<int>(number(t[1], 15, "envelope number"));
        // Each envelope number can be used once per module; a second one is an error and does not
        // replace the first.
        if (module.envelopes[j]) fail(t[1], "envelope " + std::to_string(j) + " is given twice");
        SourceEnvelope envelope;
        size_t i = 2;
        // Options come in pairs before "points". A missing value fails inside the loop, so i never
        // steps past t.size() and the equality test after the loop is enough.
        for (; i < t.size() && t[i].text != "points"; i += 2) {
            if (i + 1 >= t.size()) fail(t[i], "\"" + t[i].text + "\" needs a value");
            const uint8_t value = static_cast<uint8_t>(number(t[i + 1], 255, t[i].text.c_str()));
            if (t[i].text == "rows")
                envelope.rows = value;
            else if (t[i].text == "bipolar")
                envelope.bipolar = value;
            else
                fail(t[i], "\"" + t[i].text + "\" is not rows, bipolar or points");
        }
        if (i == t.size()) fail(t[0], "the envelope needs its points: points TIME:LEVEL…");
        for (++i; i < t.size(); ++i) {
            // Splits at the first colon. In "1:2:3" the level becomes "2:3", which number() then
            // refuses.
            const size_t colon = t[i].text.find(':');
            if (colon == std::string::npos) fail(t[i], "a point is TIME:LEVEL, not \"" + t[i].text + "\"");
            const Token time{t[i].text.substr(0, colon), t[i].at};
            // The column moves past the colon so an error points at the level itself: for "5:300"
            // at column 10 it says column 12.
            const Token level{t[i].text.substr(colon + 1), {t[i].at.line, t[i].at.column + static_cast<int>(colon) + 1}};
            const uint8_t tv = static_cast<uint8_t>(number(time, 127, "time"));
            // Equal times are allowed, so two points can stand at the same time with different
            // levels.
            if (!envelope.points.empty() && tv < envelope.points.back().first)
                fail(t[i], "point times must not decrease: " + std::to_string(tv) + " comes after " +
                               std::to_string(envelope.points.back().first));
            envelope.points.emplace_back(tv, static_cast<uint8_t>(number(level, 255, "level")));
        }
        if (envelope.points.empty()) fail(t[0], "the envelope needs at least one point");
        if (envelope.points.size() > 255) fail(t[0], "an envelope has at most 255 points");
        module.envelopes[j] = std::move(envelope);
    }

    void parseRow(const std::vector<Token>& t) {
        SourceModule& module = song_.modules.back();
        SourcePattern& pattern = module.patterns.back();
        // Tested before the row is read, so a pattern never holds more than 16 rows.
        if (pattern.rows.size() == 16) fail(t[0], "a pattern has 16 rows; this is a 17th");
        size_t i = 0;
        checkIndexPrefix(t, i, pattern.rows.size(), "row");
        // Full width from the start: bytes whose columns are not listed keep 0xFF, no change.
        std::vector<uint8_t> row(module.layout.rowLength(), 0xFF);
        size_t column = 0;
        for (; i < t.size(); ++i) {
            if (t[i].text == "|") continue;
            if (column == columns_.size())
                fail(t[i], "the row has more than its " + std::to_string(columns_.size()) + " columns");
            // Values follow the listed columns, not the byte order. With columns_ = {2, 0} the row
            // "5 7" puts 5 in byte 2 and 7 in byte 0.
            row[columns_[column]] = rowValue(t[i], module.type, columns_[column]);
            ++column;
        }
        if (column != columns_.size())
            fail(t.back(), "the row has " + std::to_string(column) + " values, it needs " +
                               std::to_string(columns_.size()) + " (" + columnList(module) + ")");
        pattern.rows.push_back(std::move(row));
    }

    std::string columnList(const SourceModule& module) const {
        std::string names;
        for (uint32_t c : columns_) names += (names.empty() ? "" : " ") + columnName(module.type, c);
        return names;
    }

    void endPattern() {
        // Does nothing outside a pattern, so parseLine can call it for each keyword line.
        if (context_ != Context::Pattern) return;
        const SourcePattern& pattern = song_.modules.back().patterns.back();
        if (pattern.rows.size() != 16)
            fail(pattern.at, "the pattern has " + std::to_string(pattern.rows.size()) + " rows, it needs 16");
        context_ = Context::Module;
    }

    void parseRoute(const std::vector<Token>& t) {
        if (t.size() < 4 || t[2].text != "->") fail(t[0], "expected: route SOURCE -> DESTINATION [gain G] [pan P]");
        if (song_.routes.size() == 255) fail(t[0], "a song has at most 255 routes");
        SourceRoute route;
        route.at = t[0].at;
        for (size_t i = 4; i < t.size(); i += 2) {
            if (i + 1 >= t.size()) fail(t[i], "\"" + t[i].text + "\" needs a value");
            if (t[i].text == "gain")
                route.gain = level(t[i + 1], RouteLevel::Gain, "gain");
            else if (t[i].text == "pan")
                route.pan = level(t[i + 1], RouteLevel::Pan, "pan");
            else
                fail(t[i], "\"" + t[i].text + "\" is not gain or pan");
        }
        song_.routes.push_back(route);
        // Added together with the route above; resolve() pairs the two lists by index, so they
        // must stay the same length.
        pendingRoutes_.push_back({t[1], t[3]});
    }

    // A whole number is the stored value; a number with a point is a gain
    // factor or a pan from -1.0 (route_levels.h).
    static uint16_t level(const Token& token, RouteLevel kind, const char* what) {
        // The point decides, not the size: "gain 1" stores the raw value 1, while "gain 1.0" is a
        // factor that routeLevelUnits converts.
        if (token.text.find('.') == std::string::npos) return static_cast<uint16_t>(number(token, 65535, what));
        const std::optional<double> value = parseDecimal(token.text);
        if (!value) fail(token, std::string(what) + " must be a number, not \"" + token.text + "\"");
        const std::optional<uint16_t> units = routeLevelUnits(kind, *value);
        if (!units) fail(token, std::string(what) + " " + token.text + " is out of range: a " + what + " runs " + routeLevelRange(kind));
        return *units;
    }

    void parseTrack(const std::vector<Token>& t) {
        expectCount(t, 3, "track NAME MODULE");
        if (song_.tracks.size() == 255) fail(t[0], "a song has at most 255 tracks");
        // An order line gives each existing track an entry for its positions. A track added
        // afterwards would have a shorter list than the others.
        if (song_.tracks.size() > 0 && !song_.tracks[0].orders.empty())
            fail(t[0], "tracks come before the order list");
        if (!isIdentifier(t[1].text) || isKeyword(t[1].text)) fail(t[1], "\"" + t[1].text + "\" cannot name a track");
        for (const SourceTrack& other : song_.tracks)
            if (other.name == t[1].text) fail(t[1], "there is already a track named " + t[1].text);
        SourceTrack track;
        track.name = t[1].text;
        track.at = t[0].at;
        song_.tracks.push_back(std::move(track));
        pendingTracks_.push_back({t[2]});
    }

    void parseOrderLine(const std::vector<Token>& t) {
        // The tracks' lists always have equal length, so the first one tells the next position for
        // all.
        const size_t position = song_.tracks[0].orders.size();
        size_t i = 0;
        checkIndexPrefix(t, i, position, "position");
        size_t repeat = 1;
        size_t end = t.size();
        // A last token such as "*4" repeats the line's entries over that many positions. It is
        // taken off before the entries are counted against the tracks.
        if (end > i && t[end - 1].text.size() > 1 && t[end - 1].text[0] == '*') {
            const Token count{t[end - 1].text.substr(1), t[end - 1].at};
            repeat = number(count, 65535, "repeat count");
            if (repeat == 0) fail(t[end - 1], "the repeat count must be at least 1");
            --end;
        }
        if (end - i != song_.tracks.size())
            fail(end > i ? t[end - 1] : t[0], "the order line has " + std::to_string(end - i) + " entries, one for each of the " +
                                           std::to_string(song_.tracks.size()) + " tracks is needed");
        // Positions are stored in 16 bits. With a repeat of at least 1 this also keeps `position`
        // within the cast used for orderLines below.
        if (position + repeat > 65535) fail(t[0], "the order list is longer than 65535 positions");
        make(repeat * song_.tracks.size(), t[0]);
        // Only makes room. The real entries are filled in by resolve(), but the new length is
        // needed now, for the next line's position and for parseTrack's check.
        for (SourceTrack& track : song_.tracks) track.orders.resize(position + repeat);
        PendingOrder pending{position, repeat, std::vector<Token>(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(end))};
        // One record per source line, however often it repeats, with the place of each entry so
        // that later problems can be shown in the text.
        song_.orderLines.push_back({static_cast<uint16_t>(position), {}});
        for (const Token& entry : pending.entries) song_.orderLines.back().entries.push_back(entry.at);
        pendingOrders_.push_back(std::move(pending));
    }

    // Gives the number counted from 1. Names are tried first, and plain digits work as well: "2"
    // is the second module. 0 and numbers past the last module are errors.
    uint8_t moduleNumber(const Token& token) const {
        for (size_t k = 0; k < song_.modules.size(); ++k)
            if (song_.modules[k].name == token.text) return static_cast<uint8_t>(k + 1);
        if (isDigits(token.text)) {
            const uint64_t k = number(token, 255, "module number");
            if (k >= 1 && k <= song_.modules.size()) return static_cast<uint8_t>(k);
        }
        fail(token, "there is no module " + token.text);
    }

    void resolve() {
        for (size_t r = 0; r < song_.routes.size(); ++r) {
            song_.routes[r].source = moduleNumber(pendingRoutes_[r].source);
            const Token& destination = pendingRoutes_[r].destination;
            song_.routes[r].destination = destination.text == "master" ? 0 : moduleNumber(destination);
        }
        // Must come before the order entries, because orderEntry looks for patterns in the module
        // that the track plays.
        for (size_t k = 0; k < song_.tracks.size(); ++k) song_.tracks[k].module = moduleNumber(pendingTracks_[k].module);
        for (const PendingOrder& pending : pendingOrders_)
            for (size_t k = 0; k < song_.tracks.size(); ++k) {
                SourceTrack& track = song_.tracks[k];
                const uint8_t entry = orderEntry(track, pending.entries[k]);
                // Writes the entry to each repeat: firstPosition 2 with count 3 fills positions 2,
                // 3 and 4.
                std::fill_n(track.orders.begin() + static_cast<std::ptrdiff_t>(pending.firstPosition), pending.count, entry);
            }
        // Tracks, when present, decide the length, and "positions" must agree with it. Without
        // tracks "positions" is the length, or 0 if it is not given.
        const size_t length = song_.tracks.empty() ? positions_.value_or(0) : song_.tracks[0].orders.size();
        if (positions_ && *positions_ != length)
            fail(song_.positionsPlace, "positions says " + std::to_string(*positions_) + " but the order list has " +
                                           std::to_string(length));
        song_.orderLength = static_cast<uint16_t>(length);
    }

    // ".": 0 (the module goes on), "x": 2 (mute), "=N": the entry N itself,
    // else a pattern of the track's module by name or number.
    uint8_t orderEntry(const SourceTrack& track, const Token& token) const {
        const std::string& text = token.text;
        if (text == ".") return 0;
        if (text == "x") return kel::kMuteEntry;
        // Taken as it stands, without asking whether the track's module has such a pattern.
        if (text.size() > 1 && text[0] == '=') return static_cast<uint8_t>(number({text.substr(1), token.at}, 255, "entry"));
        const SourceModule& module = song_.modules[track.module - 1];
        if (isDigits(text)) {
            // The limit keeps kFirstPatternEntry + p within the entries meant for patterns, apart
            // from how many patterns the module has.
            const uint64_t p = number(token, kel::kMaxPatterns - 1, "pattern number");
            if (p >= module.patterns.size())
                fail(token, "module " + module.name + " has no pattern " + text + " (it has " +
                                std::to_string(module.patterns.size()) + ")");
            // Pattern numbers are shifted past the special entries: pattern 0 becomes
            // kFirstPatternEntry, pattern 3 becomes kFirstPatternEntry + 3.
            return static_cast<uint8_t>(kel::kFirstPatternEntry + p);
        }
        for (size_t p = 0; p < module.patterns.size() && p < kel::kMaxPatterns; ++p)
            if (module.patterns[p].name == text) return static_cast<uint8_t>(kel::kFirstPatternEntry + p);
        fail(token, "module " + module.name + " (track " + track.name + ") has no pattern " + text);
    }

    const uint64_t maxImageBytes_;
    SongSource song_;
    Context context_ = Context::Top;
    // Byte index in the row for each value of a pattern line, for the current module.
    std::vector<uint32_t> columns_;
    SourcePlace columnsAt_;
    // Empty when the text has no "positions" line, which differs from a written 0: that one is
    // checked against the order list.
    std::optional<uint16_t> positions_;
    std::vector<PendingRoute> pendingRoutes_;
    std::vector<PendingTrack> pendingTracks_;
    std::vector<PendingOrder> pendingOrders_;
    // Bytes counted so far by make(), checked against maxImageBytes_.
    uint64_t made_ = 0;
};

}  // namespace

std::variant<SongSource, SourceError> parseSongSource(std::string_view text, uint64_t maxImageBytes) {
    try {
        // Only SourceError becomes a result. Other exceptions, such as a failed allocation, go on
        // to the caller.
        return Parser(maxImageBytes).parse(text);
    } catch (const SourceError& error) {
        return error;
    }
}

namespace {

// The first word of the text after blank lines and comments; empty if none.
std::string_view firstWord(std::string_view text) {
    // An editor may put a byte order mark at the front, which would otherwise stick to the first
    // word and hide the keyword.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) return {};
        if (text[at] != '#') break;
        // Leaves `at` on the line break, which the next search skips as white space. A comment
        // without a line break runs to the end of the text, so there is no word.
        at = text.find('\n', at);
        if (at == std::string_view::npos) return {};
    }
    const size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    return text.substr(at, end - at);
}

// Letters inserted, deleted, replaced or two neighbours swapped.
size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of a and the first j letters of b, so
    // the last cell is the answer. The first row and column compare with an empty word and are
    // plain lengths.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Counts a swap as one step instead of two replacements. For "tmepo" against "tempo",
            // at i = j = 3 the letters cross over, so the cell becomes d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

// The match is exact, including case. A module keyword does not count, since no song can begin
// with one.
bool looksLikeSongSource(std::string_view text) { return kTopKeywords.count(firstWord(text)) > 0; }

bool looksLikeMisspeltSongSource(std::string_view text) {
    // A zero byte points to binary data, where a near match would be chance.
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string_view word = firstWord(text);
    // A correct keyword is not misspelt, so it gives false. The length limits lose no match: the
    // keywords have 4 to 9 letters, and with the distances allowed below a match has 3 to 11. They
    // also keep the distance table small for long words.
    if (kTopKeywords.count(word) > 0 || word.size() < 3 || word.size() > 12) return false;
    // Short keywords allow one slip, longer ones two. With two slips a four-letter word such as
    // "size" would match many ordinary words.
    for (const std::string_view keyword : kTopKeywords)
        if (editDistance(word, keyword) <= (keyword.size() <= 4 ? 1u : 2u)) return true;
    return false;
}

}  // namespace zul
