/*
 * Turns the typed bounds of a section into song frames. songSection starts from the whole song,
 * lets songRow replace each bound that was given, and multiplies rows by the frames of a row.
 * Errors quote the bounds as typed.
 */
#include "tools/session/song_section.h"

#include <charconv>

#include "tools/session/input_error.h"

namespace zul {

namespace {

bool readNumber(const char* first, const char* last, unsigned& value) {
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be a number: "", "-1", "3x" and values too large for unsigned all fail.
    return first != last && error == std::errc() && end == last;
}

// Row index in the song, counted from 0.
uint64_t songRow(const char* option, const std::string& text, unsigned positions, bool songEnd) {
    const size_t colon = text.find(':');
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* split = colon == std::string::npos ? end : begin + colon;
    unsigned position = 0, row = 0;
    // Without a colon the row stays 0, but "3:" fails, as its row is empty.
    const bool numbers = readNumber(begin, split, position) && (split == end || readNumber(split + 1, end, row));
    // In a song of 8 positions, "8" or "8:0" passes as an end, while "8:1" does not.
    const bool inSong = position < positions || (songEnd && position == positions && row == 0);
    if (!numbers || !inSong || row >= kel::kPatternRows) {
        if (positions == 0) throw InputError(std::string(option) + ": the song has no order positions");
        const std::string last = std::to_string(positions - 1);
        throw InputError(std::string(option) + " must be an order position from 0 to " + last +
                         ", with :ROW from 0 to 15 if wanted" + (songEnd ? " (or " + std::to_string(positions) + ", the end)" : "") +
                         ", not " + text);
    }
    // "12:4" gives 12 * 16 + 4 = 196.
    return uint64_t{position} * kel::kPatternRows + row;
}

}  // namespace

SongSection songSection(const SectionBounds& bounds, const kel::SongHeader& header, int32_t rowFrames) {
    const uint64_t frames = static_cast<uint64_t>(rowFrames);
    SongSection section;
    section.to = uint64_t{header.orderLength} * kel::kPatternRows * frames;
    if (!bounds.from.empty()) section.from = songRow("--from", bounds.from, header.orderLength, false) * frames;
    if (!bounds.to.empty()) section.to = songRow("--to", bounds.to, header.orderLength, true) * frames;
    // Equal bounds are refused too, so a section returned from here has at least one frame.
    if (section.to <= section.from) {
        const std::string from = bounds.from.empty() ? "0" : bounds.from;
        throw InputError("--to " + (bounds.to.empty() ? std::to_string(header.orderLength) : bounds.to) +
                         " must come after --from " + from);
    }
    return section;
}

}  // namespace zul
