// Builds song images by hand for tests: modules with their rows and data,
// routes and tracks, laid out as the format describes.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/song_image.h"

namespace kel::test {

using Row = std::vector<uint8_t>;
using Pattern = std::vector<Row>;  // 16 rows, each of the module's row length (as the image writer's)

struct ModuleSpec {
    uint8_t type = 0;
    uint8_t voiceCount = 1;
    uint8_t fixedBytes = 0;
    uint8_t bytesPerVoice = 0;
    Row initialRow;
    std::vector<Pattern> patterns;
    std::vector<uint8_t> data;  // ModuleData block
};

class SongBuilder {
public:
    uint16_t tempo = 580;
    uint16_t masterVolume = 65535;
    uint16_t orderLength = 1;

    // Returns the 1-based module number.
    int addModule(const ModuleSpec& module);
    void addRoute(int source, int destination, uint16_t gain = 16384, uint16_t pan = 16384);
    // One order entry per position; shorter lists are padded with 0.
    void addTrack(int module, const std::vector<uint8_t>& orders);

    std::vector<uint8_t> build() const;

private:
    std::vector<ModuleSpec> modules_;
    std::vector<RouteRecord> routes_;
    std::vector<std::pair<int, std::vector<uint8_t>>> tracks_;
};

// A pattern of 16 copies of `row`.
Pattern repeatRow(const Row& row);

inline SongImage imageOf(const std::vector<uint8_t>& bytes) { return SongImage{bytes.data(), bytes.size()}; }

}  // namespace kel::test
