// What the page's editor asks of the module descriptions: the type names,
// each type's column names and the note names for completion, for a hover
// what zul describe says of a type or a column and the value one byte of
// that column gives, and each type's recipe as a song to start from. JavaScript writes a query (NUL-terminated) into
// kel_query_space and reads the answer, valid until the next answer.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/player_state.h"
#include "engine/song_loader.h"
#include "modules/module_description.h"
#include "tools/song_format/module_columns.h"
#include "tools/song_format/module_docs.h"
#include "tools/song_format/note_names.h"

namespace {

std::string gQuery;
std::string gAnswer;

const char* answer(std::string value) {
    gAnswer = std::move(value);
    return gAnswer.c_str();
}

std::string_view query() { return std::string_view(gQuery.c_str()); }

// "TYPE.COLUMN": the type and the column's byte, if both are known.
struct Column {
    const kel::ModuleDescription* type = nullptr;
    std::optional<uint32_t> byte;
};

Column findColumn(std::string_view what) {
    const size_t dot = what.find('.');
    Column found;
    found.type = kel::moduleDescriptionByName(what.substr(0, dot));
    if (found.type == nullptr || dot == std::string_view::npos) return found;
    const std::optional<uint32_t> c = zul::columnByName(found.type->code, what.substr(dot + 1));
    if (c && *c < found.type->byteCount) found.byte = c;
    return found;
}

// A row value as song source writes it: dots for 0xFF, a note name in a note
// column, a decimal or 0x number up to 255.
std::optional<uint8_t> rowByte(std::string_view text, bool note) {
    if (!text.empty() && text.find_first_not_of('.') == std::string_view::npos) return 0xFF;
    if (note)
        if (const std::optional<uint8_t> byte = zul::parseNoteName(text)) return byte;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.size() > 8) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                               : -1;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    if (value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

extern "C" {

// Room for a query of `size` bytes, its NUL included.
EMSCRIPTEN_KEEPALIVE char* kel_query_space(uint32_t size) {
    gQuery.assign(size, '\0');
    return gQuery.data();
}

// Every module type's name, a line each.
EMSCRIPTEN_KEEPALIVE const char* kel_module_types() {
    std::string names;
    for (size_t t = 0; t < kel::moduleTypeLimit(); ++t)
        if (const kel::ModuleDescription* type = kel::moduleDescription(static_cast<uint8_t>(t)))
            names += std::string(type->name()) + "\n";
    return answer(names);
}

// The columns of the type the query names, a line each, in byte order: the
// names song source gives them ("bK" for a byte the type does not read).
EMSCRIPTEN_KEEPALIVE const char* kel_type_columns() {
    const kel::ModuleDescription* type = kel::moduleDescriptionByName(query());
    if (type == nullptr) return answer("");
    std::string names;
    for (uint32_t c = 0; c < type->byteCount; ++c) names += zul::columnName(type->code, c) + "\n";
    return answer(names);
}

// Every note name a note column takes, a line each, from the lowest.
EMSCRIPTEN_KEEPALIVE const char* kel_note_names() {
    std::string names;
    for (int b = 1; b <= 255; ++b)
        if (const std::optional<std::string> name = zul::noteName(static_cast<uint8_t>(b))) names += *name + "\n";
    return answer(names);
}

// The recipe of the type the query names as a whole song that zul build
// takes (zul describe --markdown shows it), or "".
EMSCRIPTEN_KEEPALIVE const char* kel_recipe_song() {
    const kel::ModuleDescription* type = kel::moduleDescriptionByName(query());
    return answer(type != nullptr ? zul::recipeSong(*type) : "");
}

// 1 when the query, "TYPE.COLUMN", names a note column (written as note names).
EMSCRIPTEN_KEEPALIVE int32_t kel_is_note_column() {
    const Column found = findColumn(query());
    return found.byte && found.type->bytes[*found.byte].note;
}

// What zul describe TYPE or zul describe TYPE.COLUMN prints for the query,
// or "" when it names no type or no column of one.
EMSCRIPTEN_KEEPALIVE const char* kel_describe() {
    const Column found = findColumn(query());
    if (found.type == nullptr) return answer("");
    if (query().find('.') == std::string_view::npos) return answer(zul::describeType(*found.type));
    return answer(found.byte ? zul::describeByte(*found.type, *found.byte) : "");
}

// For "TYPE.COLUMN VALUE", what that byte of the column gives in a song of
// `tempo` rows a minute, as zul describe's examples put it: "140 -> 0.54902
// gain", "69 -> E-5, 659.255 Hz", "255 (0xFF): no change"; "" when the query
// is no such value.
EMSCRIPTEN_KEEPALIVE const char* kel_describe_value(uint32_t tempo) {
    const std::string_view what = query();
    const size_t blank = what.find(' ');
    if (blank == std::string_view::npos) return answer("");
    const Column found = findColumn(what.substr(0, blank));
    if (!found.byte) return answer("");
    const kel::ByteDescription& byte = found.type->bytes[*found.byte];
    const std::optional<uint8_t> b = rowByte(what.substr(blank + 1), byte.note);
    if (!b) return answer("");
    const std::string shown = std::to_string(*b);
    if (*b == 0xFF) return answer(shown + " (0xFF): " + byte.unchanged);
    if (byte.value == nullptr) return answer(shown + ": see value above");
    kel::ValueTiming timing;
    if (tempo > 0 && tempo <= 65535) timing.rowFrames = kel::rowFrames(kel::kSampleRate, static_cast<uint16_t>(tempo));
    const double value = byte.value(*b, timing);
    if (byte.note) {
        char hertz[32];
        std::snprintf(hertz, sizeof hertz, "%.6g Hz", value);
        return answer(shown + " -> " + zul::noteName(*b).value_or("no note") + ", " + hertz);
    }
    return answer(shown + " -> " + number(value) + (*byte.unit != '\0' ? " " + std::string(byte.unit) : ""));
}

}  // extern "C"
