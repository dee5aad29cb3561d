// The module descriptions as text for people: a table per type, one byte in
// full, the whole set as Markdown (docs/modules.md), and each type's recipe
// as a song that zul build takes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "modules/module_description.h"

namespace zul {

// Every type in a line each.
std::string describeTypes();
// One type: its summary, layout and a line per byte, then its recipe.
std::string describeType(const kel::ModuleDescription& type);
// One byte of one type in full, with example values.
std::string describeByte(const kel::ModuleDescription& type, uint32_t column);
// Everything, as Markdown.
std::string describeMarkdown();

// The type's recipe as a whole song: the module, a plain tone into it when
// it is an effect, a route to the master mix and an order that plays it.
std::string recipeSong(const kel::ModuleDescription& type);

}  // namespace zul
