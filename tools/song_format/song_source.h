// Song source as parsed: everything an image holds, by name and in the order
// the text gives it. The parser fills it, the assembler turns it into bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/song_image.h"
#include "tools/song_format/module_columns.h"

namespace zul {

// 1-based line and column of a place in the source text.
struct SourcePlace {
    int line = 1;
    int column = 1;
};

struct SourceError {
    SourcePlace at;
    std::string message;
};

struct SourceEnvelope {
    uint8_t rows = 0;
    uint8_t bipolar = 0;
    std::vector<std::pair<uint8_t, uint8_t>> points;  // (time, level)
};

struct SourcePattern {
    std::string name;  // may be empty
    SourcePlace at;
    std::vector<std::vector<uint8_t>> rows;  // full rows of the module's row length
    // The columns its rows give, in their order, and the `columns` line that
    // chose them (the module line when every column is given).
    std::vector<uint32_t> columns;
    SourcePlace columnsAt;
};

// A Sampler's `sample KEY "FILE"` line: the sound a row byte of KEY starts.
// The song image holds no sounds; the tools load them beside it.
struct SourceSample {
    uint8_t key = 0;
    std::string file;  // as written: relative to the source file, or absolute
    SourcePlace at;    // of the file's name
};

struct SourceModule {
    std::string name;
    uint8_t type = 0;
    RowLayout layout;
    SourcePlace at;
    // Generators: the block's first byte and the sixteen envelopes.
    uint8_t spare = 255;
    std::array<std::optional<SourceEnvelope>, 16> envelopes;
    // Raw ModuleData bytes: the whole block of other types, the bytes after
    // the envelope definitions of a Generator.
    std::vector<uint8_t> data;
    std::optional<uint32_t> dataAt, patternsAt;
    SourcePlace dataAtPlace, patternsAtPlace;
    std::vector<uint8_t> initialRow;
    SourcePlace initialPlace;
    std::vector<SourcePattern> patterns;
    std::vector<SourceSample> samples;  // Samplers only
};

struct SourceRoute {
    uint8_t source = 0;
    uint8_t destination = 0;  // 0 = master mix
    uint16_t gain = 16384;
    uint16_t pan = 16384;
    SourcePlace at;
};

struct SourceTrack {
    std::string name;
    uint8_t module = 0;
    SourcePlace at;
    std::vector<uint8_t> orders;
};

// Where an order line's entries are, for messages about its positions.
struct SourceOrderLine {
    uint16_t firstPosition = 0;
    std::vector<SourcePlace> entries;  // one per track
};

struct SourceBytes {
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
    SourcePlace at;
};

struct SongSource {
    std::array<uint8_t, 4> signature{kel::kSignature[0], kel::kSignature[1], kel::kSignature[2], kel::kSignature[3]};
    uint16_t tempo = 580;
    uint16_t masterVolume = 32768;
    uint16_t orderLength = 0;
    std::optional<uint32_t> size;
    SourcePlace tempoPlace, positionsPlace, sizePlace;
    std::vector<SourceModule> modules;
    std::vector<SourceRoute> routes;
    std::vector<SourceTrack> tracks;
    std::vector<SourceOrderLine> orderLines;
    std::vector<SourceBytes> rawBytes;
};

}  // namespace zul
