#include "tools/zul/module_columns.h"

#include <cctype>
#include <charconv>

namespace zul {

namespace {

struct TypeTable {
    const char* name;
    RowLayout layout;
    const char* columns[20];  // null ends the list; "" = a byte the type does not read
};

// Columns follow the bytes of each type's parameter row.
constexpr TypeTable kTypes[8] = {
    {"Generator", {1, 14, 2},
     {"wav1", "lev1", "pit1", "wav2", "lev2", "det", "vol", "pit2", "harm", "cut", "res", "ecut", "cenv", "renv",
      "note", "slid", "note2", "", "note3", ""}},
    {"Shaper", {0, 4, 0}, {"mode", "gain", "rate", "dep"}},
    {"Filter", {0, 3, 0}, {"kind", "freq", "res"}},
    {"Delay", {1, 1, 3}, {"", "len", "fb", ""}},
    {"Sampler", {0, 1, 0}, {"key"}},
    {"Reverb", {0, 8, 0}, {"pre", "wide", "step", "diff", "damp", "stag", "dry", "wet"}},
    {"Chorus", {0, 6, 0}, {"rate", "dep", "fb", "dly", "dry", "wet"}},
    {"Gate", {0, 5, 0}, {"per", "swit", "slew", "late", "erly"}},
};

const char* tableColumn(uint8_t type, uint32_t column) {
    if (type >= 8 || column >= 20) return nullptr;
    const char* name = kTypes[type].columns[column];
    return name != nullptr && *name != '\0' ? name : nullptr;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

std::string moduleTypeName(uint8_t type) {
    return type < 8 ? kTypes[type].name : "type " + std::to_string(type);
}

std::optional<uint8_t> moduleTypeByName(std::string_view name) {
    for (uint8_t t = 0; t < 8; ++t)
        if (equalsIgnoringCase(name, kTypes[t].name)) return t;
    return std::nullopt;
}

RowLayout defaultRowLayout(uint8_t type) { return type < 8 ? kTypes[type].layout : RowLayout{}; }

std::string columnName(uint8_t type, uint32_t column) {
    const char* name = tableColumn(type, column);
    return name != nullptr ? name : "b" + std::to_string(column);
}

std::optional<uint32_t> columnByName(uint8_t type, std::string_view name) {
    for (uint32_t c = 0; c < 20; ++c) {
        const char* known = tableColumn(type, c);
        if (known != nullptr && name == known) return c;
    }
    if (name.size() >= 2 && name[0] == 'b') {
        uint32_t column = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), column);
        if (error == std::errc() && end == name.data() + name.size() && column < 65536) return column;
    }
    return std::nullopt;
}

bool isNoteColumn(uint8_t type, uint32_t column) {
    return type == 0 && (column == 14 || column == 16 || column == 18);
}

}  // namespace zul
