/*
 * Finds out whether a song image is packed in the usual order and, if not, which of its bytes must
 * be spelled out to rebuild it. analyseLayout first lets tryUsual walk the image from the tables
 * through the data blocks to the pattern blocks, expecting no gap or overlap. If that fails,
 * explicitLayout marks what the tables and blocks cover and keeps the nonzero bytes outside them.
 * The record offsets are used as indices into the image, so they must lie within it.
 */
#include "tools/zul/image_layout.h"

#include <algorithm>

#include "modules/generator/envelope_data.h"
#include "tools/zul/module_columns.h"

namespace zul {

namespace {

constexpr size_t kRawLineBytes = 32;

// The order table takes one byte per track plus orderLength bytes per track: 4 tracks of length 16
// end 4 + 64 = 68 bytes after its offset.
size_t tablesEnd(const kel::SongImage& image) {
    const kel::SongHeader h = image.header();
    return image.orderTableOffset() + h.trackCount + static_cast<size_t>(h.trackCount) * h.orderLength;
}

// Each block holds one row besides its patterns, hence the 1 +. The sum is 64 bits wide so that
// the product is too.
uint64_t patternBlockBytes(const kel::ModuleRecord& record) {
    return record.rowLength() * (1 + uint64_t{kel::kPatternRows} * record.patternCount);
}

bool tryUsual(const kel::SongImage& image, ImageLayout& layout) {
    const int m = image.header().moduleCount;
    uint64_t offset = tablesEnd(image);
    layout.dataBytes.assign(m, {});
    for (int k = 0; k < m; ++k) {
        const kel::ModuleRecord record = image.module(k);
        if (record.moduleDataOffset != offset) return false;
        // A data block runs up to the next module's block, and the last one up to the first
        // pattern block. What follows the structured part is kept as that module's data bytes.
        const uint64_t next = k + 1 < m ? image.module(k + 1).moduleDataOffset : image.module(0).patternDataOffset;
        const uint64_t start = offset + structuredDataBytes(image, k);
        // Without this test the copy below could get a range that runs backwards.
        if (next < start) return false;
        layout.dataBytes[k].assign(image.bytes + start, image.bytes + next);
        offset = next;
    }
    for (int k = 0; k < m; ++k) {
        const kel::ModuleRecord record = image.module(k);
        if (record.patternDataOffset != offset) return false;
        offset += patternBlockBytes(record);
    }
    // Bytes left over after the last pattern block also make the layout unusual.
    return offset == image.size;
}

void explicitLayout(const kel::SongImage& image, ImageLayout& layout) {
    std::vector<bool> covered(image.size, false);
    auto cover = [&](uint64_t from, uint64_t count) {
        std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from),
                  covered.begin() + static_cast<std::ptrdiff_t>(from + count), true);
    };
    uint64_t end = tablesEnd(image);
    cover(0, end);
    for (int k = 0; k < image.header().moduleCount; ++k) {
        const kel::ModuleRecord record = image.module(k);
        const uint32_t data = structuredDataBytes(image, k);
        cover(record.moduleDataOffset, data);
        cover(record.patternDataOffset, patternBlockBytes(record));
        end = std::max({end, uint64_t{record.moduleDataOffset} + data, record.patternDataOffset + patternBlockBytes(record)});
    }
    for (size_t start = 0; start < image.size;) {
        if (covered[start]) {
            ++start;
            continue;
        }
        // A gap is cut into pieces of at most kRawLineBytes: 70 uncovered bytes give 32, 32 and 6.
        // Pieces of zeros alone are dropped.
        size_t stop = start;
        while (stop < image.size && !covered[stop] && stop - start < kRawLineBytes) ++stop;
        if (std::any_of(image.bytes + start, image.bytes + stop, [](uint8_t b) { return b != 0; })) {
            layout.rawBytes.emplace_back(static_cast<uint32_t>(start), std::vector<uint8_t>(image.bytes + start, image.bytes + stop));
            end = std::max<uint64_t>(end, stop);
        }
        start = stop;
    }
    // Zeros at the end leave no piece behind, so the size is noted: if the last block or piece
    // ends at 100 in an image of 120 bytes, size becomes 120.
    if (end != image.size) layout.size = static_cast<uint32_t>(image.size);
}

}  // namespace

// The length comes from the envelope data itself, so the block is read only for types that have
// envelopes.
uint32_t structuredDataBytes(const kel::SongImage& image, int module) {
    const kel::ModuleRecord record = image.module(module);
    if (!hasEnvelopeData(record.type)) return 0;
    return kel::envelopeLayout(image.bytes + record.moduleDataOffset).totalBytes;
}

ImageLayout analyseLayout(const kel::SongImage& image) {
    ImageLayout layout;
    layout.usual = tryUsual(image, layout);
    if (!layout.usual) {
        // tryUsual may have filled some entries before it gave up.
        layout.dataBytes.assign(image.header().moduleCount, {});
        explicitLayout(image, layout);
    }
    return layout;
}

}  // namespace zul
