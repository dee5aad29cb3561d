// The status line of zul play: place, tracks and level, for songs long and empty.
#include "tools/zul/play_status.h"

#include <gtest/gtest.h>

namespace zul {
namespace {

const std::vector<std::string> kNames = {"lead", "bass", "kick"};

TEST(PlayStatus, ShowsThePlaceTheTracksAndTheLevel) {
    const SongClock clock{44100, 4562, 12, 3};
    const struct {
        PlayingState now;
        const char* line;
    } cases[] = {
        // Second pass of the song's loop, position 4, row 7; kick silent; half scale.
        {{12 * 16 * 4562 + 4 * 16 * 4562 + 7 * 4562 + 100, 0, 0, 0b011, 0, 16384, false},
         "0:07.3 / 0:19.8  pos 4 row 07  0:lead 1:bass 2:(kick)  -6.0 dBFS"},
        // A section from position 2 of two positions; bass muted from the keyboard; clipping.
        {{2 * 16 * 4562 + 16 * 4562 + 4562, 2 * 16 * 4562, 2 * 16 * 4562, 0b111, 0b010, 32760, false},
         "0:01.7 / 0:03.3  pos 3 row 01  0:lead 1:[bass] 2:kick  -0.0 dBFS CLIP"},
        {{0, 0, 0, 0, 0, 0, true}, "paused 0:00.0 / 0:19.8  pos 0 row 00  0:(lead) 1:(bass) 2:(kick)  -inf dBFS"},
    };
    for (const auto& c : cases) EXPECT_EQ(statusLine(clock, kNames, c.now), c.line);
}

TEST(PlayStatus, AnEmptySongHasAClockThatRuns) {
    const SongClock clock{44100, 4562, 0, 0};
    PlayingState now;
    now.songFrame = 44100 * 3;
    EXPECT_EQ(statusLine(clock, {}, now), "0:03.0 / 0:00.0  pos 1 row 13   -inf dBFS");
}

}  // namespace
}  // namespace zul
