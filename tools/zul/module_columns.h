// What song source knows about each module type, read from the module
// descriptions: its name, the row layout a module of the type has unless the
// source says otherwise, and the names of the columns of its parameter rows
// (byte k of a row is column k).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modules/module_description.h"

namespace zul {

using RowLayout = kel::RowLayout;

// The type's name; "type N" for a code that is not a type.
std::string moduleTypeName(uint8_t type);
// Case-insensitive; nothing for an unknown name.
std::optional<uint8_t> moduleTypeByName(std::string_view name);
// "Generator, Shaper, …": every type, for messages.
std::string moduleTypeNames();

RowLayout defaultRowLayout(uint8_t type);
// The data block holds envelopes (written as envelope lines in source).
bool hasEnvelopeData(uint8_t type);

// The column's name in the type's table, or "bK" beyond it (or for bytes the
// type does not read).
std::string columnName(uint8_t type, uint32_t column);
// The column a name stands for: a table name or "bK"; nothing if unknown.
std::optional<uint32_t> columnByName(uint8_t type, std::string_view name);
// Note columns are written as note names.
bool isNoteColumn(uint8_t type, uint32_t column);

}  // namespace zul
