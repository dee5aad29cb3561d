// Seeded generator of song images for round-trip tests: random modules,
// envelopes, rows, routes and order lists, laid out the usual way, shuffled
// with gaps, or with blocks that share or overlap bytes. Not every image it
// makes is valid; callers keep those that pass the song check.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/song_image.h"
#include "modules/module_description.h"

namespace kel::test {

// Builds a song image from one stream of random draws. The modules are drawn first, since the
// routes, tracks and order entries written after them refer to their numbers and pattern counts.
// Their data and pattern blocks are then appended, and the offsets where they land go into module
// records whose space was reserved near the start. A second call to make continues the stream
// instead of restarting it, and adding or moving a draw changes what a seed yields from that point
// on.
class RandomSong {
public:
    explicit RandomSong(uint32_t seed) : rng_(seed) {}

    enum class Layout { Usual, Shuffled, Shared };

    std::vector<uint8_t> make(Layout layout) {
        std::vector<Module> modules(pick(0, 6));
        for (Module& m : modules) makeModule(m);
        std::vector<uint8_t> head{'Z', 'U', 'L', ' '};
        if (pick(0, 1)) head = {byte(), byte(), byte(), byte()};
        // Without modules there must be no routes or tracks: picking a module number from 1 to 0
        // would make pick divide by zero.
        const int routes = modules.empty() ? 0 : pick(0, 6);
        const int tracks = modules.empty() ? 0 : pick(0, 4);
        const int orderLength = tracks > 0 ? pick(1, 6) : pick(0, 3);
        head.insert(head.end(), {static_cast<uint8_t>(modules.size()), static_cast<uint8_t>(routes),
                                 static_cast<uint8_t>(tracks)});
        put16(head, static_cast<uint16_t>(orderLength));
        put16(head, static_cast<uint16_t>(pick(300, 3000)));
        put16(head, static_cast<uint16_t>(pick(0, 65535)));
        const size_t recordsAt = head.size();
        // Reserved as zeros now and filled at the end, when the block offsets are known.
        head.resize(head.size() + kModuleRecordBytes * modules.size());
        for (int r = 0; r < routes; ++r) {
            const int source = pick(1, static_cast<int>(modules.size()));
            // Routes only lead to higher module numbers: no cycles.
            const int destination = source < static_cast<int>(modules.size()) && pick(0, 1)
                                        ? pick(source + 1, static_cast<int>(modules.size()))
                                        : 0;
            head.insert(head.end(), {static_cast<uint8_t>(source), static_cast<uint8_t>(destination)});
            put16(head, static_cast<uint16_t>(pick(0, 65535)));
            put16(head, static_cast<uint16_t>(pick(0, 3) == 0 ? 16384 : pick(0, 65535)));
        }
        std::vector<int> trackModules(tracks);
        for (int& m : trackModules) {
            m = pick(1, static_cast<int>(modules.size()));
            head.push_back(static_cast<uint8_t>(m));
        }
        // Module numbers count from 1 because 0 is the destination outside the modules, hence the
        // m - 1.
        for (int m : trackModules)
            for (int p = 0; p < orderLength; ++p) head.push_back(orderEntry(modules[m - 1].patterns));

        // Blocks: every data block, then every pattern block.
        std::vector<std::pair<int, bool>> order;  // (module, is pattern block)
        for (size_t k = 0; k < modules.size(); ++k) order.push_back({static_cast<int>(k), false});
        for (size_t k = 0; k < modules.size(); ++k) order.push_back({static_cast<int>(k), true});
        if (layout != Layout::Usual) std::shuffle(order.begin(), order.end(), rng_);
        std::vector<uint8_t> image = head;
        for (const auto& [k, isPattern] : order) {
            if (layout != Layout::Usual) gap(image);
            // The offset is taken after the gap and before the insert, so it is the block's first
            // byte.
            Module& m = modules[k];
            (isPattern ? m.patternsAt : m.dataAt) = static_cast<uint32_t>(image.size());
            const std::vector<uint8_t>& block = isPattern ? m.patternBlock : m.data;
            image.insert(image.end(), block.begin(), block.end());
        }
        if (layout != Layout::Usual) gap(image);
        // Only offsets change here, not bytes, so this has to follow the last block and precede
        // the writing of the records.
        if (layout == Layout::Shared) share(modules, image.size());
        for (size_t k = 0; k < modules.size(); ++k) {
            const Module& m = modules[k];
            // Five single bytes and two 32-bit offsets make 13 bytes, so the record of module
            // index 2 starts 26 bytes after recordsAt.
            std::vector<uint8_t> record{m.type, m.patterns, m.voices, m.fixed, m.perVoice};
            put32(record, m.patternsAt);
            put32(record, m.dataAt);
            std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(recordsAt + 13 * k));
        }
        return image;
    }

private:
    struct Module {
        uint8_t type = 0, patterns = 0, voices = 0, fixed = 0, perVoice = 0;
        std::vector<uint8_t> data, patternBlock;
        uint32_t dataAt = 0, patternsAt = 0;
    };

    // Both ends are included, so pick(0, 3) == 0 holds about one time in four. high must not be
    // below low.
    int pick(int low, int high) { return low + static_cast<int>(rng_() % static_cast<uint32_t>(high - low + 1)); }
    uint8_t byte() { return static_cast<uint8_t>(rng_()); }
    // Row bytes: many "no change" marks, notes, anything.
    uint8_t rowByte() { return pick(0, 2) == 0 ? 0xFF : byte(); }

    // Low byte first: 300 is written as 0x2C, 0x01.
    static void put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    void makeModule(Module& m) {
        m.type = static_cast<uint8_t>(pick(0, static_cast<int>(moduleTypeLimit()) - 1));
        const ModuleDescription& type = *moduleDescription(m.type);
        if (type.envelopeData) {
            m.voices = static_cast<uint8_t>(pick(1, 3));
            if (pick(0, 3) == 0) {
                // perVoice stays 0 here, so the voice count adds nothing to the row size.
                m.fixed = static_cast<uint8_t>(type.byteCount);  // an odd split of the same bytes
            } else {
                m.fixed = type.layout.fixedBytes;
                m.perVoice = type.layout.bytesPerVoice;
            }
            m.data = envelopes();
        } else {
            m.fixed = static_cast<uint8_t>(type.byteCount);
            m.perVoice = static_cast<uint8_t>(pick(0, 2));
            m.voices = static_cast<uint8_t>(pick(0, 3));
            if (pick(0, 3) == 0) m.fixed = static_cast<uint8_t>(m.fixed + pick(0, 30));
        }
        if (pick(0, 3) == 0)
            for (int i = pick(1, 9); i > 0; --i) m.data.push_back(byte());
        const uint32_t n = m.fixed + uint32_t{m.perVoice} * m.voices;
        // Rows wider than 32 bytes get no patterns, which also bounds the block: at most 32 * 65 =
        // 2080 bytes when there are patterns.
        m.patterns = n <= 32 ? static_cast<uint8_t>(pick(0, 4)) : 0;
        // One row stands ahead of the patterns, then 16 rows for each: 5-byte rows and 2 patterns
        // take 5 * 33 = 165 bytes.
        m.patternBlock.resize(n * (1 + 16 * m.patterns));
        for (uint8_t& b : m.patternBlock) b = rowByte();
    }

    std::vector<uint8_t> envelopes() {
        // The header is one byte and 16 counts, 17 bytes in all. Definitions are gathered apart
        // because they follow the last count, and a zero count has none; a count of 3 adds 2 + 3 *
        // 2 = 8 bytes.
        std::vector<uint8_t> header{byte()}, definitions;
        for (int j = 0; j < 16; ++j) {
            const int count = pick(0, 3) == 0 ? pick(1, 5) : 0;
            header.push_back(static_cast<uint8_t>(count));
            if (count == 0) continue;
            definitions.push_back(static_cast<uint8_t>(pick(0, 3)));  // rows
            definitions.push_back(byte());                             // bipolar
            std::vector<uint8_t> times(count);
            for (uint8_t& t : times) t = static_cast<uint8_t>(pick(0, 127));
            // Sorting keeps the times from running backwards; equal times can still occur.
            std::sort(times.begin(), times.end());
            for (uint8_t t : times) definitions.insert(definitions.end(), {t, byte()});
        }
        header.insert(header.end(), definitions.begin(), definitions.end());
        return header;
    }

    uint8_t orderEntry(int patterns) {
        switch (pick(0, 4)) {
            case 0: return 0;
            case 1: return 2;
            case 2: return static_cast<uint8_t>(pick(0, 15));
            // Entries from 16 up name patterns, so a module with 4 patterns gets 16 to 19 here.
            default: return patterns > 0 ? static_cast<uint8_t>(16 + pick(0, patterns - 1)) : byte();
        }
    }

    void gap(std::vector<uint8_t>& image) {
        for (int i = pick(0, 2) == 0 ? pick(1, 40) : 0; i > 0; --i) image.push_back(pick(0, 1) ? 0 : byte());
    }

    // Points some blocks elsewhere: into another block, the tables, the end.
    void share(std::vector<Module>& modules, size_t size) {
        for (Module& m : modules) {
            // The range keeps the whole block inside the image: 165 bytes in an image of 200 may
            // start at 0 to 35.
            if (pick(0, 1) == 0 && m.patternBlock.size() <= size)
                m.patternsAt = static_cast<uint32_t>(pick(0, static_cast<int>(size - m.patternBlock.size())));
            if (pick(0, 1) == 0) {
                if (!moduleDescription(m.type)->envelopeData)
                    m.dataAt = static_cast<uint32_t>(pick(0, static_cast<int>(size)));
                else
                    for (const Module& other : modules)
                        if (moduleDescription(other.type)->envelopeData) m.dataAt = other.dataAt;
            }
        }
    }

    std::mt19937 rng_;
};

}  // namespace kel::test
