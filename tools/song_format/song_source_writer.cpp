/*
 * Renders a song image as song source by appending lines to one string, from the song-wide
 * settings down through modules, routes, tracks and the order to the bytes that no block covers.
 * The writer takes the header and the layout analysis once at construction, and the later steps
 * read both. Several settings are written only where they differ from a default, so a line that is
 * absent also carries meaning. Names come from the caller's lists where they fit the image,
 * otherwise from the generated names, and the same lookup serves definitions and references so
 * that they agree.
 */
#include "tools/song_format/song_source_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/song_image.h"
#include "modules/generator/envelope_data.h"
#include "tools/song_format/image_layout.h"
#include "tools/song_format/module_columns.h"
#include "tools/song_format/note_names.h"

namespace zul {

namespace {

// Shared by data and bytes lines: a run of 70 bytes becomes lines of 32, 32 and 6.
constexpr size_t kRawLineBytes = 32;

// Text already wider than the column is returned whole; that test also keeps the unsigned
// subtraction from wrapping.
std::string padLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Each byte brings its own leading space, so the result goes straight after a keyword or an
// offset: 0a and ff after "data" give "data 0a ff".
std::string hexBytes(const uint8_t* bytes, size_t count) {
    std::string out;
    // A space, two hex digits and the terminating NUL.
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, " %02x", bytes[i]);
        out += pair;
    }
    return out;
}

// 0xFF is a dot in every column, so it is tested before the note names. A note column whose value
// has no name falls through to the plain number.
std::string cellText(uint8_t type, uint32_t column, uint8_t value) {
    if (value == 0xFF) return ".";
    if (isNoteColumn(type, column))
        if (const std::optional<std::string> name = noteName(value)) return *name;
    return std::to_string(value);
}

// Good for a single write(), which moves the text out. The image and the names are held by
// reference and must outlive the writer.
class Writer {
public:
    Writer(const kel::SongImage& image, const SourceNames& names)
        : image_(image), header_(image.header()), layout_(analyseLayout(image)), names_(names) {}

    std::string write() {
        out_ += "# Kelvatry song source (zul dump). Build it with: zul build FILE -o IMAGE\n";
        line("tempo " + std::to_string(header_.tempo));
        line("volume " + std::to_string(header_.masterVolume));
        writeSignature();
        // With tracks, the order block prints one line per position and so shows the length
        // itself; without them this line is the only place that states it.
        if (header_.trackCount == 0 && header_.orderLength != 0) line("positions " + std::to_string(header_.orderLength));
        if (layout_.size) line("size " + std::to_string(*layout_.size));
        for (int k = 0; k < header_.moduleCount; ++k) writeModule(k);
        if (header_.routeCount > 0) out_ += "\n";
        for (int r = 0; r < header_.routeCount; ++r) writeRoute(r);
        if (header_.trackCount > 0) writeTracks();
        if (!layout_.rawBytes.empty()) out_ += "\n# Bytes outside every block\n";
        // Each line repeats its own offset: a run of 40 bytes at offset 100 becomes "bytes 100"
        // with 32 bytes and "bytes 132" with 8.
        for (const auto& [offset, bytes] : layout_.rawBytes)
            for (size_t i = 0; i < bytes.size(); i += kRawLineBytes)
                line("bytes " + std::to_string(offset + i) +
                     hexBytes(bytes.data() + i, std::min(kRawLineBytes, bytes.size() - i)));
        // The string is a member, so a plain return would copy it.
        return std::move(out_);
    }

private:
    void line(const std::string& text) { out_ += text + "\n"; }

    // A list whose length differs from the module count is ignored as a whole, never used in part.
    // k is 0-based; routes and tracks store module numbers from 1, so their callers subtract 1.
    std::string moduleName(int k) const {
        return names_.modules.size() == size_t{header_.moduleCount} ? names_.modules[static_cast<size_t>(k)]
                                                            : writtenModuleName(image_, k);
    }
    std::string trackName(int t) const {
        return names_.tracks.size() == size_t{header_.trackCount} ? names_.tracks[static_cast<size_t>(t)] : writtenTrackName(t);
    }
    // Empty when the pattern has no name.
    std::string patternName(int k, uint32_t p) const {
        // The inner list may be shorter than the module's pattern count; a pattern past its end
        // counts as unnamed.
        if (names_.patterns.size() != size_t{header_.moduleCount}) return {};
        const std::vector<std::string>& names = names_.patterns[static_cast<size_t>(k)];
        return p < names.size() ? names[p] : std::string();
    }

    void writeSignature() {
        const uint8_t* s = image_.bytes;
        if (std::equal(s, s + 4, kel::kSignature)) return;
        // A quote would end the quoted form early, so it forces the numeric form as unprintable
        // bytes do: A, B, C and 1 become "signature 65 66 67 1".
        const bool printable = std::all_of(s, s + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F && c != '"'; });
        if (printable)
            line("signature \"" + std::string(s, s + 4) + "\"");
        else
            line("signature " + std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) + " " +
                 std::to_string(s[3]));
    }

    void writeModule(int k) {
        const kel::ModuleRecord record = image_.module(k);
        const RowLayout layout{record.voiceCount, record.fixedBytes, record.bytesPerVoice};
        // Only the parts of the row layout that differ from the type's default are written on the
        // module line.
        const RowLayout usual = defaultRowLayout(record.type);
        std::string head = "module " + moduleName(k) + " " + moduleTypeName(record.type);
        if (layout.voices != usual.voices) head += " voices " + std::to_string(layout.voices);
        if (layout.fixedBytes != usual.fixedBytes) head += " fixed " + std::to_string(layout.fixedBytes);
        if (layout.bytesPerVoice != usual.bytesPerVoice) head += " pervoice " + std::to_string(layout.bytesPerVoice);
        out_ += "\n";
        line(head);
        if (static_cast<size_t>(k) < names_.samples.size())
            for (const SourceSample& sample : names_.samples[static_cast<size_t>(k)])
                line("  sample " + std::to_string(sample.key) + " \"" + sample.file + "\"");
        if (hasEnvelopeData(record.type)) writeEnvelopes(image_.bytes + record.moduleDataOffset);
        const std::vector<uint8_t>& data = layout_.dataBytes[k];
        for (size_t i = 0; i < data.size(); i += kRawLineBytes)
            line("  data" + hexBytes(data.data() + i, std::min(kRawLineBytes, data.size() - i)));
        // Explicit offsets are needed only when the blocks do not lie where the usual layout puts
        // them.
        if (!layout_.usual) {
            line("  data-at " + std::to_string(record.moduleDataOffset));
            line("  patterns-at " + std::to_string(record.patternDataOffset));
        }
        writeRows(k, record);
    }

    void writeEnvelopes(const uint8_t* data) {
        if (data[0] != 255) line("  spare " + std::to_string(data[0]));
        const kel::EnvelopeLayout envelopes = kel::envelopeLayout(data);
        for (int j = 0; j < kel::kEnvelopeCount; ++j) {
            const kel::EnvelopeDefinition& e = envelopes.definitions[j];
            // An envelope without points gets no line. The others carry their index, so a gap does
            // not renumber them.
            if (e.pointCount == 0) continue;
            std::string text = "  envelope " + std::to_string(j) + " rows " + std::to_string(e.rows()) + " bipolar " +
                               std::to_string(e.bipolar()) + " points";
            for (int p = 0; p < e.pointCount; ++p) text += " " + std::to_string(e.time(p)) + ":" + std::to_string(e.level(p));
            line(text);
        }
    }

    // The block starts with the initial row of n bytes, followed by each column's bytes for all
    // patterns together. With n = 10 and 2 patterns, column 3 starts at 10 + 3 * 32 = 106.
    void writeRows(int k, const kel::ModuleRecord& record) {
        const uint32_t n = record.rowLength();
        const uint32_t patterns = record.patternCount;
        const uint8_t* block = image_.bytes + record.patternDataOffset;
        auto cell = [&](uint32_t c, uint32_t p, uint32_t r) {
            return block[kel::SongImage::patternByteOffset(n, patterns, c, p, r)];
        };
        // Pattern rows show only the columns that some row sets.
        std::vector<uint32_t> used;
        for (uint32_t c = 0; c < n; ++c) {
            bool set = false;
            // One byte other than 0xFF in any pattern is enough to show the column in all of the
            // module's patterns.
            for (uint32_t i = 0; i < 16 * patterns && !set; ++i) set = block[n + c * 16 * patterns + i] != 0xFF;
            if (set) used.push_back(c);
        }
        // Keeps one cell on every pattern row when all of them are empty.
        if (patterns > 0 && used.empty()) used.push_back(0);
        std::vector<uint32_t> all(n);
        for (uint32_t c = 0; c < n; ++c) all[c] = c;
        const uint8_t type = record.type;
        auto header = [&](const std::vector<uint32_t>& columns) {
            std::string text;
            for (size_t i = 0; i < columns.size(); ++i)
                text += separator(record, columns, i) + padLeft(columnName(type, columns[i]), width(type, columns[i]));
            return text;
        };
        // Takes its separators and widths from the same functions as the header above, which keeps
        // values under their names. byteOf selects the initial row or a pattern row.
        auto values = [&](const std::vector<uint32_t>& columns, auto byteOf) {
            std::string text;
            for (size_t i = 0; i < columns.size(); ++i)
                text += separator(record, columns, i) + padLeft(cellText(type, columns[i], byteOf(columns[i])), width(type, columns[i]));
            return text;
        };
        // Names the columns shown, since the cells alone would not tell which were left out. Those
        // left out hold 0xFF throughout.
        if (patterns > 0 && used.size() < n) {
            std::string text = "  columns";
            for (uint32_t c : used) text += " " + columnName(type, c);
            line(text);
        }
        // The prefix is as long as "  initial", nine characters, so the names stand over the
        // values.
        line("  #      " + header(all));
        line("  initial" + values(all, [&](uint32_t c) { return block[c]; }));
        for (uint32_t p = 0; p < patterns; ++p) {
            const std::string name = patternName(k, p);
            line("  pattern " + std::to_string(p) + (name.empty() ? "" : " " + name));
            line("    #  " + header(used));
            for (uint32_t r = 0; r < 16; ++r)
                line("    " + padLeft(std::to_string(r) + ":", 3) + values(used, [&](uint32_t c) { return cell(c, p, r); }));
        }
    }

    // At least three characters, enough for 255; a longer column name widens its column.
    static size_t width(uint8_t type, uint32_t column) { return std::max<size_t>(3, columnName(type, column).size()); }

    // A bar between the fixed bytes and the voices' bytes.
    static std::string separator(const kel::ModuleRecord& record, const std::vector<uint32_t>& columns, size_t i) {
        // Compares neighbours in the list of shown columns, so the bar survives when the first
        // voice column is hidden: with 4 fixed bytes and columns 1, 3, 6 and 7 it stands before 6.
        const bool voiceStart = record.bytesPerVoice > 0 && i > 0 && columns[i] >= record.fixedBytes &&
                                columns[i - 1] < record.fixedBytes;
        return voiceStart ? " | " : " ";
    }

    void writeRoute(int r) {
        const kel::RouteRecord route = image_.route(r);
        std::string text = "route " + moduleName(route.source - 1) + " -> " +
                           (route.destination == 0 ? std::string("master") : moduleName(route.destination - 1)) +
                           " gain " + std::to_string(route.gain);
        // The pan is left out only for a route into another module with the value 16384; a route
        // to master always states it.
        if (route.destination == 0 || route.pan != 16384) text += " pan " + std::to_string(route.pan);
        line(text);
    }

    void writeTracks() {
        out_ += "\n";
        const int tracks = header_.trackCount;
        for (int t = 0; t < tracks; ++t) line("track " + trackName(t) + " " + moduleName(image_.trackModule(t) - 1));
        // All cells are made before any is printed, because a track's width depends on its longest
        // cell.
        std::vector<std::vector<std::string>> cells(header_.orderLength, std::vector<std::string>(tracks));
        std::vector<size_t> widths(tracks);
        for (int t = 0; t < tracks; ++t) {
            const int module = image_.trackModule(t) - 1;
            const uint32_t patterns = image_.module(module).patternCount;
            widths[t] = trackName(t).size();
            for (int p = 0; p < header_.orderLength; ++p) {
                const uint8_t e = image_.orderEntry(t, p);
                std::string& text = cells[p][t];
                if (e == 0)
                    text = ".";
                else if (e == kel::kMuteEntry)
                    text = "x";
                else if (kel::isPatternEntry(e) && e - uint32_t{kel::kFirstPatternEntry} < patterns) {
                    // Reached only when the module has that pattern. With 3 patterns, the entry
                    // for pattern 3 is written as "=" and its raw byte instead, so the value is
                    // kept.
                    const uint32_t pattern = e - uint32_t{kel::kFirstPatternEntry};
                    text = patternName(module, pattern);
                    if (text.empty()) text = std::to_string(pattern);
                }
                else
                    text = "=" + std::to_string(e);
                widths[t] = std::max(widths[t], text.size());
            }
        }
        // Room for the largest index and its colon: 120 positions give 4, which fits "119:".
        const size_t indexWidth = std::to_string(header_.orderLength).size() + 1;
        out_ += "\n# Order: one line per position of 16 rows, one column per track.\norder\n";
        std::string head = "#" + std::string(indexWidth - 1, ' ');
        for (int t = 0; t < tracks; ++t) head += " " + padLeft(trackName(t), widths[t]);
        line(head);
        for (int p = 0; p < header_.orderLength; ++p) {
            std::string text = padLeft(std::to_string(p) + ":", indexWidth);
            for (int t = 0; t < tracks; ++t) text += " " + padLeft(cells[p][t], widths[t]);
            line(text);
        }
    }

    const kel::SongImage& image_;
    const kel::SongHeader header_;
    const ImageLayout layout_;
    const SourceNames& names_;
    std::string out_;
};

}  // namespace

// A type without a description gets the prefix "module". The number is k + 1, so it is unique
// within the song whatever the prefixes are.
std::string writtenModuleName(const kel::SongImage& image, int k) {
    const kel::ModuleDescription* description = kel::moduleDescription(image.module(k).type);
    return (description != nullptr ? description->sourcePrefix : "module") + std::to_string(k + 1);
}

std::string writtenTrackName(int t) { return "t" + std::to_string(t + 1); }

std::string writeSongSource(const kel::SongImage& image, const SourceNames& names) { return Writer(image, names).write(); }

}  // namespace zul
