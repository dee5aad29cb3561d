// Note names of Generator note bytes: byte n (1 to 144) is octave (n - 1) / 16,
// semitone (n - 1) % 16; semitones 0 to 11 are C to B, written "C-4", "F#5".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zul {

// The name of note byte `byte`, or nothing for bytes that are not a
// semitone (0, the 0 Hz slots 12 to 15 of an octave, bytes above 144).
std::optional<std::string> noteName(uint8_t byte);

// The note byte a name stands for: "C-4", "C#4", also flats such as "Db4";
// nothing if `text` is not a note name.
std::optional<uint8_t> parseNoteName(std::string_view text);

}  // namespace zul
