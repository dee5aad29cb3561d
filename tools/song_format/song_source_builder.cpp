/*
 * Builds a song image from source text and reports what stops it at a place in that text.
 * buildSongSource parses, has assembleSong lay out and write the bytes, runs the engine's song
 * check on the result, and only then adds samples and warnings. Inside assemble errors are thrown
 * as SourceError; assembleSong catches them, so callers find them in BuiltSong::error. A problem
 * from the song check speaks of record numbers, which placeOfProblem and namedProblem turn back
 * into a source position and the song's own names.
 */
#include "tools/song_format/song_source_builder.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "engine/song_check.h"
#include "engine/song_image.h"
#include "modules/generator/generator.h"
#include "modules/module_catalog.h"
#include "tools/song_format/image_writer.h"
#include "tools/song_format/song_source_parser.h"

namespace zul {

namespace {

// Writes the spare byte, sixteen point counts, then the definitions of the envelopes present, in
// index order. An absent envelope is a count of 0 and adds nothing later. One envelope of two
// points makes 1 + 16 + 2 + 4 = 23 bytes.
std::vector<uint8_t> envelopeBlock(const SourceModule& module) {
    std::vector<uint8_t> block{module.spare};
    for (const auto& envelope : module.envelopes) block.push_back(envelope ? static_cast<uint8_t>(envelope->points.size()) : 0);
    for (const auto& envelope : module.envelopes) {
        if (!envelope) continue;
        block.push_back(envelope->rows);
        block.push_back(envelope->bipolar);
        for (const auto& [time, level] : envelope->points) {
            block.push_back(time);
            block.push_back(level);
        }
    }
    return block;
}

std::vector<uint8_t> dataBlock(const SourceModule& module) {
    std::vector<uint8_t> block = hasEnvelopeData(module.type) ? envelopeBlock(module) : std::vector<uint8_t>{};
    // The raw bytes must come after the envelope definitions, which is where SourceModule::data
    // says a Generator's belong; for other types they are the whole block.
    block.insert(block.end(), module.data.begin(), module.data.end());
    return block;
}

std::vector<uint8_t> patternBlockOf(const SourceModule& module) {
    std::vector<Pattern> patterns;
    for (const SourcePattern& pattern : module.patterns) patterns.push_back(pattern.rows);
    return patternBlock(module.layout.rowLength(), module.initialRow, patterns);
}

// The image being filled. Two blocks that claim one byte with different
// values are reported with the name of the block that wrote it first.
class ImageWriter {
public:
    // The image starts as zeros, so bytes no block covers stay 0. written_ is what tells such a
    // gap from a 0 that a block has put there.
    explicit ImageWriter(size_t size) : bytes_(size, 0), written_(size, false) {}

    // Blocks may overlap as long as they agree on every shared byte, which lets modules share
    // data. The whole block must fit the size given to the constructor: offsets are not checked
    // here.
    void put(uint64_t offset, const std::vector<uint8_t>& block, const SourcePlace& at, const std::string& what) {
        for (size_t i = 0; i < block.size(); ++i) {
            const size_t k = offset + i;
            if (written_[k] && bytes_[k] != block[i]) {
                char text[64];
                std::snprintf(text, sizeof text, " puts %u at offset %zu, where ", block[i], k);
                throw SourceError{at, what + text + firstWriter(k) + " has " + std::to_string(bytes_[k])};
            }
            bytes_[k] = block[i];
            written_[k] = true;
        }
        // Recorded only once the block is written, so a conflict found above can name earlier
        // blocks but not this one.
        blocks_.push_back({offset, block.size(), what});
    }
    // Moves the bytes out; the writer is not to be used afterwards.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    struct Block {
        uint64_t offset, size;
        std::string name;
    };
    // Blocks are searched in the order they were put, so the first that covers the byte is the one
    // that wrote it; later ones only repeated its value.
    std::string firstWriter(size_t k) const {
        for (const Block& b : blocks_)
            if (k >= b.offset && k - b.offset < b.size) return b.name;
        return "another block";
    }

    std::vector<uint8_t> bytes_;
    std::vector<bool> written_;
    std::vector<Block> blocks_;
};

// The tables without module records, which wait for the blocks' offsets.
ImageTables tablesOf(const SongSource& song) {
    ImageTables t;
    t.signature = song.signature;
    t.orderLength = song.orderLength;
    t.tempo = song.tempo;
    t.masterVolume = song.masterVolume;
    // Empty records are enough at this stage: tablesBytes needs only their number, and assemble
    // fills them in once the offsets are known.
    t.modules.resize(song.modules.size());
    for (const SourceRoute& r : song.routes) t.routes.push_back({r.source, r.destination, r.gain, r.pan});
    for (const SourceTrack& track : song.tracks) {
        t.trackModules.push_back(track.module);
        t.orders.push_back(track.orders);
    }
    return t;
}

BuiltSong assemble(const SongSource& song, uint64_t maxImageBytes) {
    ImageTables tables = tablesOf(song);
    const size_t m = song.modules.size();
    std::vector<std::vector<uint8_t>> data(m), patterns(m);
    std::vector<uint64_t> dataAt(m), patternsAt(m);
    // First pass: the usual layout, all data blocks and then all pattern blocks. With 60 bytes of
    // tables, data of 23 and 0 bytes and patterns of 272 and 17, data goes to 60 and 83, patterns
    // to 83 and 355, and the image ends at 372.
    uint64_t offset = tablesBytes(tables);
    for (size_t k = 0; k < m; ++k) {
        data[k] = dataBlock(song.modules[k]);
        dataAt[k] = offset;
        offset += data[k].size();
    }
    for (size_t k = 0; k < m; ++k) {
        patterns[k] = patternBlockOf(song.modules[k]);
        patternsAt[k] = offset;
        offset += patterns[k].size();
    }
    // Starts again from the tables, because explicit offsets may leave the usual places unused;
    // the end must follow where the blocks really lie.
    uint64_t end = tablesBytes(tables);
    for (size_t k = 0; k < m; ++k) {
        const SourceModule& module = song.modules[k];
        // An explicit offset moves this block only. The other blocks keep the places the usual
        // layout gave them, so the gap is not closed up.
        if (module.dataAt) dataAt[k] = *module.dataAt;
        if (module.patternsAt) patternsAt[k] = *module.patternsAt;
        // Checked before the offsets are narrowed to the record's 32-bit fields below.
        if (dataAt[k] > UINT32_MAX || patternsAt[k] > UINT32_MAX)
            throw SourceError{module.at, "module " + module.name + ": its blocks lie beyond the 32-bit offsets"};
        end = std::max({end, dataAt[k] + data[k].size(), patternsAt[k] + patterns[k].size()});
        const RowLayout& layout = module.layout;
        tables.modules[k] = {module.type,          static_cast<uint8_t>(module.patterns.size()),
                             layout.voices,        layout.fixedBytes,
                             layout.bytesPerVoice, static_cast<uint32_t>(patternsAt[k]),
                             static_cast<uint32_t>(dataAt[k])};
    }
    for (const SourceBytes& raw : song.rawBytes) end = std::max(end, uint64_t{raw.offset} + raw.bytes.size());
    // A given size can lengthen the image, with zeros after the last block, but cannot cut a block
    // off.
    if (song.size) {
        if (*song.size < end)
            throw SourceError{song.sizePlace, "size " + std::to_string(*song.size) + " is shorter than the " +
                                                  std::to_string(end) + " bytes the song's blocks need"};
        end = *song.size;
    }
    // Tested before ImageWriter allocates the image, so a huge explicit offset or size costs no
    // memory. It belongs to no single line and is reported at the start of the text.
    if (end > maxImageBytes) throw SourceError{{1, 1}, "the image would be " + std::to_string(end) + " bytes, far too large"};

    ImageWriter image(end);
    // The tables go in first, so a block placed over them with other values is the one reported,
    // at its own source place.
    image.put(0, writeTables(tables), {1, 1}, "the header and tables");
    for (size_t k = 0; k < m; ++k) {
        const std::string name = "module " + song.modules[k].name;
        image.put(dataAt[k], data[k], song.modules[k].at, name + "'s data");
        image.put(patternsAt[k], patterns[k], song.modules[k].at, name + "'s patterns");
    }
    for (const SourceBytes& raw : song.rawBytes) image.put(raw.offset, raw.bytes, raw.at, "the bytes at " + std::to_string(raw.offset));
    return BuiltSong{image.take(), std::nullopt, {}, {}};
}

// Where a problem the song check finds lies in the text.
SourcePlace placeOfProblem(const SongSource& song, const kel::SongProblem& problem) {
    using Place = kel::SongProblem::Place;
    const size_t k = static_cast<size_t>(problem.record) - 1;  // wraps for record 0: beyond every list
    switch (problem.place) {
    case Place::OrderEntry: {
        // The last order line that starts at or before the position holds it.
        const uint32_t position = static_cast<uint32_t>(problem.position);
        // Searching from the back finds the latest start: with lines starting at 0, 4 and 8,
        // position 5 belongs to the one at 4. This relies on orderLines being in ascending order.
        const auto line = std::find_if(song.orderLines.rbegin(), song.orderLines.rend(),
                                       [&](const SourceOrderLine& l) { return l.firstPosition <= position; });
        // When no order line or entry matches, the case falls through to the track's own place,
        // the next best position.
        if (k < song.tracks.size() && line != song.orderLines.rend() && k < line->entries.size()) return line->entries[k];
        [[fallthrough]];
    }
    case Place::Track:
        if (k < song.tracks.size()) return song.tracks[k].at;
        break;
    case Place::Module:
        if (k < song.modules.size()) return song.modules[k].at;
        break;
    case Place::Route:
        if (k < song.routes.size()) return song.routes[k].at;
        break;
    case Place::Header:
        // Tempo is the one header byte given a place here; problems with other header bytes point
        // to the start of the text.
        if (problem.byte == kel::kTempoByte) return song.tempoPlace;
        break;
    default:
        break;
    }
    return {1, 1};
}

// The check's sentence with the names the source gives modules, routes and
// tracks in place of their numbers.
std::string namedProblem(const SongSource& song, const kel::SongProblem& problem) {
    using Place = kel::SongProblem::Place;
    const size_t k = static_cast<size_t>(problem.record) - 1;
    const auto moduleName = [&](size_t number) {
        return number >= 1 && number <= song.modules.size() ? song.modules[number - 1].name : std::to_string(number);
    };
    // Replaces `numbered` at the start of the text; the text is kept as it is otherwise.
    const auto renamed = [&](const std::string& numbered, const std::string& named) {
        return problem.text.compare(0, numbered.size(), numbered) == 0 ? named + problem.text.substr(numbered.size())
                                                                       : problem.text;
    };
    switch (problem.place) {
    case Place::Module:
        // k + 1 undoes the subtraction, wrapped or not, so a record of 0 asks for name 0 and gets
        // the plain number back.
        return renamed("module " + std::to_string(problem.record), "module " + moduleName(k + 1));
    case Place::Route: {
        if (k >= song.routes.size()) break;
        const SourceRoute& route = song.routes[k];
        const std::string named = "route " + moduleName(route.source) + " -> " +
                                  (route.destination == 0 ? std::string("master") : moduleName(route.destination));
        // A cycle message also spells out the route's two module numbers, so the whole phrase is
        // replaced, not just the route number. For "route 3: 2 -> 1 closes" the last 7 characters,
        // " closes", are kept with the rest of the sentence, giving "route a -> b closes".
        const std::string cycle = "route " + std::to_string(problem.record) + ": " + std::to_string(route.source) +
                                  " -> " + std::to_string(route.destination) + " closes";
        if (problem.text.compare(0, cycle.size(), cycle) == 0) return named + problem.text.substr(cycle.size() - 7);
        return renamed("route " + std::to_string(problem.record), named);
    }
    case Place::Track:
    case Place::OrderEntry: {
        if (k >= song.tracks.size()) break;
        std::string text = renamed("track " + std::to_string(problem.record), "track " + song.tracks[k].name);
        // The spaces on both sides keep module 1 from matching inside "module 12". Only the first
        // mention is replaced, and a text without one is left as it is.
        const std::string numbered = " module " + std::to_string(song.tracks[k].module) + " ";
        const size_t at = text.find(numbered);
        if (at != std::string::npos) text.replace(at, numbered.size(), " module " + moduleName(song.tracks[k].module) + " ");
        return text;
    }
    default:
        break;
    }
    return problem.text;
}

}  // namespace

BuiltSong assembleSong(const SongSource& song, uint64_t maxImageBytes) {
    try {
        return assemble(song, maxImageBytes);
    } catch (const SourceError& error) {
        // On failure the image is empty, so callers should look at error before using it.
        return BuiltSong{{}, error, {}, {}};
    }
}

BuiltSong buildSongSource(std::string_view text, uint64_t maxImageBytes) {
    std::variant<SongSource, SourceError> parsed = parseSongSource(text, maxImageBytes);
    if (const SourceError* error = std::get_if<SourceError>(&parsed)) return BuiltSong{{}, *error, {}, {}};
    const SongSource& song = std::get<SongSource>(parsed);
    BuiltSong built = assembleSong(song, maxImageBytes);
    if (built.error) return built;
    const kel::SongProblem problem = kel::checkSong(kel::SongImage{built.image.data(), built.image.size()});
    // An image that fails the check is dropped, and only the error is returned.
    if (problem.found()) return BuiltSong{{}, SourceError{placeOfProblem(song, problem), namedProblem(song, problem)}, {}, {}};
    // One list is added for every module, empty or not, so samples[k] belongs to module k.
    for (const SourceModule& module : song.modules) built.samples.push_back(module.samples);
    built.warnings = sourceWarnings(song);
    return built;
}

std::vector<SourceError> sourceWarnings(const SongSource& song) {
    std::vector<SourceError> warnings;
    for (const SourceModule& module : song.modules) {
        // Every row a Generator receives sets its volume, 255 (full) where the
        // columns leave vol out. The initial row starts no note, so its vol is
        // never heard: 0 there says no more than that, 255 is what plays.
        if (module.type != static_cast<uint8_t>(kel::ModuleType::Generator)) continue;
        if (module.initialRow.size() <= kel::GenVolume) continue;
        const uint8_t initial = module.initialRow[kel::GenVolume];
        if (initial == 0 || initial == 0xFF) continue;
        for (const SourcePattern& pattern : module.patterns) {
            const auto& columns = pattern.columns;
            // A pattern whose columns include vol sets its own level, so it gives no reason to
            // warn.
            if (std::find(columns.begin(), columns.end(), uint32_t{kel::GenVolume}) != columns.end()) continue;
            warnings.push_back({pattern.columnsAt,
                                "module " + module.name + ": its initial vol " + std::to_string(initial) +
                                    " is never heard: these columns leave vol out, so every row sets it to 255 "
                                    "(full level); add vol to them to keep a level"});
            // One warning a module is enough, placed at the first pattern that leaves vol out.
            // With an initial vol of 100 and three patterns that give only notes, just the first
            // is reported.
            break;
        }
    }
    return warnings;
}

// Gives "song.txt:12:3: message", with line and column counted from 1.
std::string sourceErrorText(const std::string& file, const SourceError& error) {
    return file + ":" + std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + ": " + error.message;
}

// Uses the error format with "warning: " before the message, so both kinds name their place alike.
std::string sourceWarningText(const std::string& file, const SourceError& warning) {
    return sourceErrorText(file, {warning.at, "warning: " + warning.message});
}

}  // namespace zul
