// The status line of zul play, for songs long and empty.
#include "tools/zul/play_status.h"

#include <gtest/gtest.h>

namespace zul {
namespace {

TEST(PlayStatus, ShowsThePlaceInTheLoopAndTheSoundingTracks) {
    const SongClock clock{44100, 4562, 12, 12};
    kel::PlayingNow now;
    now.frame = 12 * 16 * 4562 + 3 * 16 * 4562 + 7 * 4562 + 100;  // second loop, position 4, row 7
    now.soundingTracks = 0b100000000011;
    EXPECT_EQ(statusLine(clock, now), "0:05.6 / 0:19.8  order 4/12  row 07  tracks 12---------2");
}

TEST(PlayStatus, AnEmptySongHasAClockThatRuns) {
    const SongClock clock{44100, 4562, 0, 0};
    kel::PlayingNow now;
    now.frame = 44100 * 3;
    EXPECT_EQ(statusLine(clock, now), "0:03.0 / 0:00.0  order 2/0  row 13  tracks ");
}

}  // namespace
}  // namespace zul
