// Writes random song images that pass the song check into a folder, until
// every module type appears in at least COUNT of them, for comparing the
// renders of two builds: random_images FOLDER [COUNT].
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/module.h"
#include "engine/song_check.h"
#include "modules/module_catalog.h"
#include "tests/tools/random_song.h"

constexpr int kTypes = static_cast<int>(kel::kModuleTypeLimit);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: random_images FOLDER [COUNT]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 200;
    int perType[kTypes] = {};
    int written = 0;
    auto enough = [&] {
        for (int count : perType)
            if (count < wanted) return false;
        return true;
    };
    for (uint32_t seed = 1; !enough(); ++seed) {
        const std::vector<uint8_t> bytes = kel::test::RandomSong(seed).make(kel::test::RandomSong::Layout::Usual);
        const kel::SongImage image{bytes.data(), bytes.size()};
        if (kel::checkSong(image).found()) continue;
        const kel::SongHeader header = image.header();
        if (header.routeCount == 0 || header.orderLength == 0) continue;  // nothing to hear
        bool seen[kTypes] = {};
        for (int k = 0; k < header.moduleCount; ++k) seen[image.module(k).type] = true;
        for (int t = 0; t < kTypes; ++t) perType[t] += seen[t];
        char name[64];
        std::snprintf(name, sizeof name, "/random-%05u.zul", seed);
        FILE* out = std::fopen((folder + name).c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
            std::perror(name);
            return 1;
        }
        ++written;
    }
    std::printf("%d images;", written);
    for (int t = 0; t < kTypes; ++t) std::printf(" type %d in %d", t, perType[t]);
    std::printf("\n");
    return 0;
}
