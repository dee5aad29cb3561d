/*
 * Translates type codes and row byte positions to the names used in song source, and back. Each
 * call looks up the module descriptions afresh, and nothing is kept between calls. Lookups from
 * code to name fall back on a made-up name when there is no description, while lookups from name
 * to code return nothing. The "b" names that columnName makes up are read back by columnByName.
 */
#include "tools/zul/module_columns.h"

#include <charconv>

namespace zul {

namespace {

// Null in three cases: an unknown type, a byte without a description, and a described byte without
// a column name.
const char* tableColumn(uint8_t type, uint32_t column) {
    const kel::ModuleDescription* description = kel::moduleDescription(type);
    if (description == nullptr) return nullptr;
    const kel::ByteDescription* byte = kel::describedByte(*description, column);
    return byte != nullptr ? byte->column : nullptr;
}

}  // namespace

std::string moduleTypeName(uint8_t type) {
    const kel::ModuleDescription* description = kel::moduleDescription(type);
    return description != nullptr ? description->name() : "type " + std::to_string(type);
}

std::optional<uint8_t> moduleTypeByName(std::string_view name) {
    const kel::ModuleDescription* description = kel::moduleDescriptionByName(name);
    if (description == nullptr) return std::nullopt;
    return description->code;
}

std::string moduleTypeNames() {
    std::string names;
    // Codes without a description are skipped, so gaps in the numbering do no harm. The counter is
    // wider than the code, so even a limit of 256 would end the loop.
    for (size_t t = 0; t < kel::moduleTypeLimit(); ++t)
        if (const kel::ModuleDescription* d = kel::moduleDescription(static_cast<uint8_t>(t)))
            names += (names.empty() ? "" : ", ") + std::string(d->name());
    return names;
}

// An unknown type gets a default-constructed layout, not an error.
RowLayout defaultRowLayout(uint8_t type) {
    const kel::ModuleDescription* description = kel::moduleDescription(type);
    return description != nullptr ? description->layout : RowLayout{};
}

bool hasEnvelopeData(uint8_t type) {
    const kel::ModuleDescription* description = kel::moduleDescription(type);
    return description != nullptr && description->envelopeData;
}

std::string columnName(uint8_t type, uint32_t column) {
    const char* name = tableColumn(type, column);
    return name != nullptr ? name : "b" + std::to_string(column);
}

std::optional<uint32_t> columnByName(uint8_t type, std::string_view name) {
    // Table names are tried first and must match exactly, case included. If one looked like "b3",
    // it would mean its own column, not byte 3.
    if (const kel::ModuleDescription* description = kel::moduleDescription(type))
        for (uint32_t c = 0; c < description->byteCount; ++c) {
            const char* known = tableColumn(type, c);
            if (known != nullptr && name == known) return c;
        }
    // The rest must be a number below 65536: "b12" gives 12, while "b", "b1x" and "b65536" give
    // nothing. The number is not held against the type's byte count, so bytes beyond the table can
    // be named.
    if (name.size() >= 2 && name[0] == 'b') {
        uint32_t column = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), column);
        if (error == std::errc() && end == name.data() + name.size() && column < 65536) return column;
    }
    return std::nullopt;
}

bool isNoteColumn(uint8_t type, uint32_t column) {
    const kel::ModuleDescription* description = kel::moduleDescription(type);
    // Unknown types and undescribed bytes count as plain numbers, not notes.
    const kel::ByteDescription* byte = description != nullptr ? kel::describedByte(*description, column) : nullptr;
    return byte != nullptr && byte->note;
}

}  // namespace zul
