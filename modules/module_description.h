// What a module type is, for people and tools: its name, the row layout a
// module of the type usually has, what its init reports, and for every byte
// of its parameter row the column name, what it sets, how the byte maps to a
// value, the range, the neutral byte and what 0xFF does. zul, the song check's
// callers, the docs and the test images all read these; the player does not
// link them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/module.h"

namespace kel {

struct RowLayout {
    uint8_t voices = 0;
    uint8_t fixedBytes = 0;
    uint8_t bytesPerVoice = 0;

    uint32_t rowLength() const { return fixedBytes + uint32_t{bytesPerVoice} * voices; }
    bool operator==(const RowLayout&) const = default;
};

// The song timing a value may depend on: 4562 frames a row (tempo 580) at
// 44100 Hz unless a caller says otherwise.
struct ValueTiming {
    int32_t rowFrames = 4562;
    float inverseSampleRate = static_cast<float>(1.0 / 44100);
};

constexpr int kNoNeutral = -1;

struct ByteDescription {
    const char* column;   // its name in song source; null for a byte the type does not read
    const char* sets;     // what the byte sets
    const char* mapping;  // byte b -> value, as text
    // The value the module stores for byte b (0 to 254); null where the byte
    // is a code rather than a quantity.
    double (*value)(uint8_t b, const ValueTiming& timing);
    const char* unit;
    const char* range;       // which bytes mean what
    int neutral;             // the byte that leaves the sound as it is, or kNoNeutral
    const char* unchanged;   // what 0xFF does
    bool note;               // written as a note name in song source
};

struct ModuleDescription {
    const ModuleKind* kind;
    uint8_t code;
    const char* sourcePrefix;  // zul dump names modules of the type prefix + number
    bool envelopeData;         // the data block holds envelopes (see envelope_data.h)
    RowLayout layout;  // what a module of the type has unless its record says otherwise
    uint8_t flags;     // ModuleFlags that init returns
    const char* summary;  // what it does, after "a source: " or "a mono effect: "
    const ByteDescription* bytes;  // byte 0 first; a Generator's describe three voices
    size_t byteCount;
    const char* recipeTitle;
    const char* recipe;  // song source of one module of the type, ready for zul build
    const char* notes;   // what the rows do not show (data block, start values); may be null

    const char* name() const { return kind->name; }
};

// Every module type, by code (null where a code is not a type).
const ModuleDescription* moduleDescription(uint8_t type);
// One past the highest type code.
size_t moduleTypeLimit();
// Case-insensitive; null for an unknown name.
const ModuleDescription* moduleDescriptionByName(std::string_view name);

// The description of byte `column`, or null beyond the described bytes.
inline const ByteDescription* describedByte(const ModuleDescription& type, uint32_t column) {
    return column < type.byteCount ? &type.bytes[column] : nullptr;
}

}  // namespace kel
