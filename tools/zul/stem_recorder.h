// One stem per route into the master mix: that route's share of the mix,
// after its pan and the master volume, converted to 16 bits as the mix is.
// The stems of a mix that does not clip sum to it up to their own rounding.
//
// A recorder rides on one renderer's mixing: after each chunk is mixed, the
// master routes are mixed again one at a time, from the module outputs the
// chunk has just rendered, and kept until taken.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/player_state.h"

namespace zul {

struct Stem {
    int route;         // 0-based index of a route into the master mix
    std::string name;  // "03-lead": its place among those routes, from 1, and its source's name
};

// Every route into the master mix, in route order.
std::vector<Stem> masterStems(const kel::SongImage& image, const std::vector<std::string>& moduleNames);

class StemRecorder {
public:
    // Records every chunk `player` mixes from now on; frames before song
    // frame `keepFrom` (counted from the player's start) are not kept.
    StemRecorder(kel::PlayerState& player, const std::vector<Stem>& stems, uint64_t keepFrom);
    ~StemRecorder();
    StemRecorder(const StemRecorder&) = delete;
    StemRecorder& operator=(const StemRecorder&) = delete;

    // Song frames [first, first + count) of every stem, 16-bit stereo
    // frames, into out[stem]; they and all frames before are then forgotten.
    // The frames must have been mixed.
    void take(uint64_t first, uint64_t count, std::vector<std::vector<int16_t>>& out);

private:
    static void mix(kel::PlayerState& player, float* out, int32_t frames);
    void record(int32_t frames);

    kel::PlayerState& player_;
    void (*mixBefore_)(kel::PlayerState&, float*, int32_t);
    std::vector<std::vector<uint8_t>> images_;  // per stem: the song with every other master route at gain 0
    std::vector<std::deque<int16_t>> kept_;     // per stem, interleaved, from song frame keptFrom_
    uint64_t mixed_ = 0;
    uint64_t keptFrom_;
    std::vector<float> share_;
};

}  // namespace zul
