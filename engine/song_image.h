// A read-only view of a song image: byte-packed little-endian records read in
// place. The view does no checking; images from outside go through checkSong.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel {

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kHeaderBytes = 13;
constexpr size_t kModuleRecordBytes = 13;
constexpr size_t kRouteRecordBytes = 6;
constexpr int kPatternRows = 16;
constexpr int kRowScratchBytes = 32;

// What the signature usually holds; the player never reads it.
constexpr char kSignature[4] = {'Z', 'U', 'L', ' '};
// Where the header's fields lie.
constexpr size_t kModuleCountByte = 4;
constexpr size_t kRouteCountByte = 5;
constexpr size_t kTrackCountByte = 6;
constexpr size_t kOrderLengthByte = 7;
constexpr size_t kTempoByte = 9;
constexpr size_t kMasterVolumeByte = 11;
// Where a module record's fields lie.
constexpr size_t kFixedBytesField = 3;
constexpr size_t kPatternOffsetField = 5;
constexpr size_t kDataOffsetField = 9;

// Order entries: 2 mutes the track's module, 16 and up play pattern
// entry - 16; the others leave the module as it is.
constexpr uint8_t kMuteEntry = 2;
constexpr uint8_t kFirstPatternEntry = 16;
constexpr int kMaxPatterns = 256 - kFirstPatternEntry;  // that an order entry can name
inline bool isPatternEntry(uint8_t entry) { return entry >= kFirstPatternEntry; }

// The largest image the tools make or read: far beyond any song, well within memory.
constexpr uint64_t kMaxImageBytes = uint64_t{256} << 20;

struct SongHeader {
    uint8_t moduleCount;
    uint8_t routeCount;
    uint8_t trackCount;
    uint16_t orderLength;
    uint16_t tempo;
    uint16_t masterVolume;
};

struct ModuleRecord {
    uint8_t type;
    uint8_t patternCount;
    uint8_t voiceCount;
    uint8_t fixedBytes;
    uint8_t bytesPerVoice;
    uint32_t patternDataOffset;
    uint32_t moduleDataOffset;

    // n: bytes in one ParameterRow of this module.
    uint32_t rowLength() const { return fixedBytes + static_cast<uint32_t>(bytesPerVoice) * voiceCount; }
};

struct RouteRecord {
    uint8_t source;       // 1-based module number
    uint8_t destination;  // 1-based module number, 0 = master mix
    uint16_t gain;        // 1/16384 units
    uint16_t pan;         // 1/16384 units, 16384 = centre
};

struct SongImage {
    const uint8_t* bytes = nullptr;
    size_t size = 0;

    SongHeader header() const {
        return {bytes[kModuleCountByte], bytes[kRouteCountByte],       bytes[kTrackCountByte],
                readU16(bytes + kOrderLengthByte), readU16(bytes + kTempoByte), readU16(bytes + kMasterVolumeByte)};
    }
    size_t moduleTableOffset() const { return kHeaderBytes; }
    size_t routeTableOffset() const { return kHeaderBytes + kModuleRecordBytes * bytes[kModuleCountByte]; }
    size_t orderTableOffset() const { return routeTableOffset() + kRouteRecordBytes * bytes[kRouteCountByte]; }

    // k is 0-based.
    ModuleRecord module(int k) const {
        const uint8_t* p = bytes + kHeaderBytes + kModuleRecordBytes * static_cast<size_t>(k);
        return {p[0], p[1], p[2], p[3], p[4], readU32(p + 5), readU32(p + 9)};
    }
    RouteRecord route(int r) const {
        const uint8_t* p = bytes + routeTableOffset() + kRouteRecordBytes * static_cast<size_t>(r);
        return {p[0], p[1], readU16(p + 2), readU16(p + 4)};
    }
    // 1-based module number that track t (0-based) drives.
    uint8_t trackModule(int t) const { return bytes[orderTableOffset() + static_cast<size_t>(t)]; }
    size_t orderEntryOffset(int t, int position) const {
        SongHeader h = header();
        return orderTableOffset() + h.trackCount + static_cast<size_t>(t) * h.orderLength + static_cast<size_t>(position);
    }
    uint8_t orderEntry(int t, int position) const { return bytes[orderEntryOffset(t, position)]; }
    // Byte c of row r of pattern p in a PatternBlock of row length n and P patterns.
    static size_t patternByteOffset(uint32_t n, uint32_t patternCount, uint32_t c, uint32_t p, uint32_t r) {
        return n + static_cast<size_t>(c) * kPatternRows * patternCount + kPatternRows * static_cast<size_t>(p) + r;
    }
};

}  // namespace kel
