// One stem per route into the master mix: that route's share of the mix,
// after its pan and the master volume, converted to 16 bits as the mix is.
// The stems of a mix that does not clip sum to it up to their own rounding.
//
// A recorder rides on one renderer's mixing: after each chunk is mixed, the
// master routes are mixed again one at a time, from the module outputs the
// chunk has just rendered, and kept until taken. It keeps one copy of the
// image's tables, not of the image, whatever the number of stems. It follows
// the renderer wherever it is put back, keeping each frame by its place in
// the song.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/offline_render.h"

namespace zul {

struct Stem {
    int route;         // 0-based index of a route into the master mix
    std::string name;  // "03-lead": its place among those routes, from 1, and its source's name
};

// Every route into the master mix, in route order.
std::vector<Stem> masterStems(const kel::SongImage& image, const std::vector<std::string>& moduleNames);

class StemRecorder {
public:
    // Records every chunk `renderer` mixes from now on; frames before song
    // frame `keepFrom` are not kept.
    StemRecorder(kel::OfflineRender& renderer, const std::vector<Stem>& stems, uint64_t keepFrom);
    ~StemRecorder();
    StemRecorder(const StemRecorder&) = delete;
    StemRecorder& operator=(const StemRecorder&) = delete;

    // Song frames [first, first + count) of every stem, 16-bit stereo
    // frames, into out[stem]; they and all frames before are then forgotten.
    // The frames must have been mixed since the renderer last went back.
    void take(uint64_t first, uint64_t count, std::vector<std::vector<int16_t>>& out);

private:
    static void chunkMixed(void* self, kel::PlayerState& player, int32_t frames);
    void record(int32_t frames);

    kel::OfflineRender& renderer_;
    kel::PlayerState& player_;
    std::vector<int> routes_;  // per stem, its route
    // The image up to the end of its route table, all that mixing the master
    // routes reads, with every master route at gain 0 but the stem's own
    // while its share is mixed.
    std::vector<uint8_t> tables_;
    std::vector<uint8_t> gains_;  // the master routes' gains, two bytes per stem
    std::vector<std::deque<int16_t>> kept_;  // per stem, interleaved, from song frame keptFrom_
    uint64_t keepFrom_;
    uint64_t keptFrom_ = 0;            // the song frame of the first frame kept
    uint64_t keptEnd_ = UINT64_MAX;    // and of the frame after the last (none yet)
    uint64_t blockStart_ = UINT64_MAX;  // the song frame where the block being rendered starts
    int32_t inBlock_ = 0;               // its frames mixed so far
    std::vector<float> share_;
};

}  // namespace zul
