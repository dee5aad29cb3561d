// Writes the song images the web tests compare against zul: seeded random
// images that pass the song check and make sound in their first two seconds,
// until every module type is in at least PER_TYPE of them and there are at
// least 120 (valid-SEED.zul); and broken ones made from valid ones by cutting
// them short or changing one byte (broken-SEED.zul).
//   web_test_images DIR PER_TYPE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "modules/module_catalog.h"
#include "tests/tools/random_song.h"

namespace {

constexpr int kTypes = static_cast<int>(kel::kModuleTypeLimit);
constexpr int kBrokenWanted = 40;
constexpr int kValidWanted = 120;
constexpr uint32_t kMaxSeeds = 20000;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

bool isValid(const std::vector<uint8_t>& bytes) { return !kel::checkSong(kel::SongImage{bytes.data(), bytes.size()}).found(); }

// Most random images are silent; comparing silence proves little.
bool soundsEarly(const kel::SongImage& image) {
    kel::OfflineRender renderer(image);
    std::vector<int16_t> frames(2 * 2 * 44100);
    renderer.render(frames.data(), frames.size() / 2);
    for (int16_t sample : frames)
        if (sample != 0) return true;
    return false;
}

// A copy cut short, or with one byte of its tables or blocks changed.
std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, std::mt19937& rng) {
    if (bytes.empty()) return bytes;
    if (rng() % 3 == 0) {
        bytes.resize(rng() % bytes.size());
    } else {
        // Mostly the header and the tables, where a change is likely to matter.
        const size_t span = rng() % 2 ? bytes.size() : std::min<size_t>(bytes.size(), 64);
        bytes[rng() % span] = static_cast<uint8_t>(rng());
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_test_images DIR PER_TYPE\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int perType = std::atoi(argv[2]);
    int perTypeSeen[kTypes] = {};
    int valid = 0, broken = 0;
    const auto enough = [&] {
        if (valid < kValidWanted) return false;
        for (int seen : perTypeSeen)
            if (seen < perType) return false;
        return broken >= kBrokenWanted;
    };
    std::mt19937 damage(1);
    uint32_t seed = 1;
    for (; seed <= kMaxSeeds && !enough(); ++seed) {
        const auto layout = static_cast<kel::test::RandomSong::Layout>(seed % 3);
        const std::vector<uint8_t> bytes = kel::test::RandomSong(seed).make(layout);
        if (!isValid(bytes)) continue;
        const std::vector<uint8_t> copy = damaged(bytes, damage);
        if (broken < kBrokenWanted && !isValid(copy)) {
            writeFile(dir + "/broken-" + std::to_string(seed) + ".zul", copy);
            ++broken;
        }
        const kel::SongImage image{bytes.data(), bytes.size()};
        bool types[kTypes] = {};
        bool wanted = valid < kValidWanted;
        for (int k = 0; k < image.header().moduleCount; ++k) types[image.module(k).type % kTypes] = true;
        for (int t = 0; t < kTypes; ++t) wanted = wanted || (types[t] && perTypeSeen[t] < perType);
        if (!wanted || !soundsEarly(image)) continue;
        for (int t = 0; t < kTypes; ++t) perTypeSeen[t] += types[t];
        writeFile(dir + "/valid-" + std::to_string(seed) + ".zul", bytes);
        ++valid;
    }
    if (!enough()) {
        std::fprintf(stderr, "web_test_images: not enough images after %u seeds\n", kMaxSeeds);
        return 1;
    }
    std::printf("%d valid and %d broken images in %s\n", valid, broken, dir.c_str());
    return 0;
}
