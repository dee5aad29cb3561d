// Writes random song images that pass the song check, until every module type
// is in at least PER_TYPE of them, as DIR/random-NNNN.zul. The Windows
// comparisons render them with both builds of zul.
//
// Usage: random_images DIR [PER_TYPE]   (default 100)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/song_check.h"
#include "tests/tools/random_song.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: random_images DIR [PER_TYPE]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int perType = argc > 2 ? std::atoi(argv[2]) : 100;
    using Layout = kel::test::RandomSong::Layout;
    const Layout layouts[] = {Layout::Usual, Layout::Shuffled, Layout::Shared};
    int imagesOfType[kel::kModuleTypeCount] = {};
    int written = 0;
    for (uint32_t seed = 1; *std::min_element(std::begin(imagesOfType), std::end(imagesOfType)) < perType; ++seed) {
        const std::vector<uint8_t> bytes = kel::test::RandomSong(seed).make(layouts[seed % 3]);
        const kel::SongImage image{bytes.data(), bytes.size()};
        if (!kel::checkSong(image).empty()) continue;
        bool has[kel::kModuleTypeCount] = {};
        for (int k = 0; k < image.header().moduleCount; ++k) has[image.module(k).type] = true;
        // Images that bring several of the types still short come first, so
        // that fewer images cover them all.
        int wanted = 0, typesShort = 0;
        for (int t = 0; t < kel::kModuleTypeCount; ++t) {
            typesShort += imagesOfType[t] < perType;
            wanted += has[t] && imagesOfType[t] < perType;
        }
        if (wanted < std::min(4, typesShort)) continue;
        for (int t = 0; t < kel::kModuleTypeCount; ++t) imagesOfType[t] += has[t];
        char name[32];
        std::snprintf(name, sizeof name, "/random-%04d.zul", written++);
        std::FILE* file = std::fopen((dir + name).c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "random_images: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    std::printf("%d images; images per module type:", written);
    for (int t = 0; t < kel::kModuleTypeCount; ++t) std::printf(" %d", imagesOfType[t]);
    std::printf("\n");
    return 0;
}
