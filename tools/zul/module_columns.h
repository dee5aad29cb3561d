// What song source knows about each module type: its name, the row layout a
// module of the type has unless the source says otherwise, and the names of
// the columns of its parameter rows (byte k of a row is column k).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zul {

struct RowLayout {
    uint8_t voices = 0;
    uint8_t fixedBytes = 0;
    uint8_t bytesPerVoice = 0;

    uint32_t rowLength() const { return fixedBytes + uint32_t{bytesPerVoice} * voices; }
    bool operator==(const RowLayout&) const = default;
};

// "Generator", "Shaper", … for types 0 to 7; "type N" otherwise.
std::string moduleTypeName(uint8_t type);
// Case-insensitive; nothing for an unknown name.
std::optional<uint8_t> moduleTypeByName(std::string_view name);

// Generators: 1 voice, 14 + 2 per voice; Delays: 1 voice, 1 + 3 per voice;
// the other types: no voices and as many fixed bytes as their rows carry.
RowLayout defaultRowLayout(uint8_t type);

// The column's name in the type's table, or "bK" beyond it (or for bytes the
// type does not read).
std::string columnName(uint8_t type, uint32_t column);
// The column a name stands for: a table name or "bK"; nothing if unknown.
std::optional<uint32_t> columnByName(uint8_t type, std::string_view name);
// Generator note columns (14, 16, 18) are written as note names.
bool isNoteColumn(uint8_t type, uint32_t column);

}  // namespace zul
