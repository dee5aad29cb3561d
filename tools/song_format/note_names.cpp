/*
 * Converts between Generator note bytes and three-character note names. Both directions use 16
 * slots an octave, of which the first 12 have names. Names are written with sharps only, so a flat
 * that is parsed comes back as its sharp: "Db4" gives 66, which is written "C#4".
 */
#include "tools/song_format/note_names.h"

namespace zul {

namespace {

constexpr const char* kSemitoneNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int kSlotsPerOctave = 16;
constexpr int kOctaves = 9;

}  // namespace

std::optional<std::string> noteName(uint8_t byte) {
    // Zero must go first, as byte - 1 would be negative below.
    if (byte == 0 || byte > kSlotsPerOctave * kOctaves) return std::nullopt;
    const int octave = (byte - 1) / kSlotsPerOctave;
    const int semitone = (byte - 1) % kSlotsPerOctave;
    if (semitone >= 12) return std::nullopt;
    return std::string(kSemitoneNames[semitone]) + static_cast<char>('0' + octave);
}

std::optional<uint8_t> parseNoteName(std::string_view text) {
    if (text.size() != 3) return std::nullopt;
    static constexpr int kLetterSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    const char letter = text[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kLetterSemitones[letter - 'A'];
    if (text[1] == '#')
        ++semitone;
    else if (text[1] == 'b')
        --semitone;
    else if (text[1] != '-')
        return std::nullopt;
    if (text[2] < '0' || text[2] > '8') return std::nullopt;
    int octave = text[2] - '0';
    // B#3 is C-4 and Cb4 is B-3: the name stands for the pitch.
    if (semitone == 12) semitone = 0, ++octave;
    if (semitone == -1) semitone = 11, --octave;
    // Checked after the carry, because B#8 would land in octave 9 and Cb0 in octave -1. "A-4"
    // passes and gives 4 * 16 + 9 + 1 = 74.
    if (octave < 0 || octave >= kOctaves) return std::nullopt;
    return static_cast<uint8_t>(octave * kSlotsPerOctave + semitone + 1);
}

}  // namespace zul
