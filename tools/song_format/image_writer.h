// Writes the parts of a song image: the tables (header, module records,
// routes, order table) from their fields, and a module's PatternBlock from its
// rows. The source builder, the tests' song builders and their random images
// all lay their images out with it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/song_image.h"

namespace zul {

using Row = std::vector<uint8_t>;
using Pattern = std::vector<Row>;  // 16 rows

struct ImageTables {
    std::array<uint8_t, 4> signature{kel::kSignature[0], kel::kSignature[1], kel::kSignature[2], kel::kSignature[3]};
    uint16_t orderLength = 0;
    uint16_t tempo = 580;
    uint16_t masterVolume = 32768;
    std::vector<kel::ModuleRecord> modules;
    std::vector<kel::RouteRecord> routes;
    std::vector<uint8_t> trackModules;
    std::vector<std::vector<uint8_t>> orders;  // one list a track, each orderLength entries (short lists: 0)
};

// Size of the tables, where the data region starts.
size_t tablesBytes(const ImageTables& tables);
std::vector<uint8_t> writeTables(const ImageTables& tables);

// The PatternBlock of a module with rows of n bytes: the initial row, then
// byte c of every pattern row, column after column. Missing bytes are 0xFF.
std::vector<uint8_t> patternBlock(uint32_t n, const Row& initialRow, const std::vector<Pattern>& patterns);

void put16(std::vector<uint8_t>& out, uint16_t v);
void put32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace zul
