// The status line of zul play: place, tracks and level, for songs long and empty.
#include "tools/zul/play_status.h"
#include "tools/zul/terminal_keys.h"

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
        // A section from position 2 of two positions; bass muted by option or key; clipping.
        {{2 * 16 * 4562 + 16 * 4562 + 4562, 2 * 16 * 4562, 2 * 16 * 4562, 0b111, 0b010, 32760, false},
         "0:01.7 / 0:03.3  pos 3 row 01  0:lead 1:[bass] 2:kick  -0.0 dBFS CLIP"},
        {{0, 0, 0, 0, 0, 0, true}, "paused 0:00.0 / 0:19.8  pos 0 row 00  0:(lead) 1:(bass) 2:(kick)  -inf dBFS"},
    };
    for (const auto& c : cases) EXPECT_EQ(statusLine(clock, kNames, c.now), c.line);
}

// Each track shows the key that toggles it, and that key toggles it: the
// digits, then the letters but q (which stops); tracks past the keys show none.
TEST(PlayStatus, EachTrackShowsTheKeyThatTogglesIt) {
    std::vector<std::string> names;
    for (int t = 0; t < 37; ++t) names.push_back("t" + std::to_string(t));
    PlayingState now;
    now.soundingTracks = ~uint64_t{0};
    now.unheard = uint64_t{1} << 26;
    const std::string line = statusLine({44100, 4562, 1, 37}, names, now);
    for (const char* shown : {" 9:t9 a:t10 ", " p:t25 r:[t26] s:t27 ", " z:t34 t35 t36  "})
        EXPECT_NE(line.find(shown), std::string::npos) << shown << "\n" << line;
    for (int t = 0; t < kKeyedTracks; ++t) {
        const std::vector<KeyPress> keys = parseKeys(std::string(1, trackKey(t)));
        ASSERT_EQ(keys.size(), 1u) << t;
        EXPECT_EQ(keys[0].key, Key::Track) << t;
        EXPECT_EQ(keys[0].track, t);
    }
    EXPECT_EQ(trackKey(kKeyedTracks), 0);
    EXPECT_EQ(parseKeys("q")[0].key, Key::Stop);
}

TEST(PlayStatus, AnEmptySongHasAClockThatRuns) {
    const SongClock clock{44100, 4562, 0, 0};
    PlayingState now;
    now.songFrame = 44100 * 3;
    EXPECT_EQ(statusLine(clock, {}, now), "0:03.0 / 0:00.0  pos 1 row 13   -inf dBFS");
}

}  // namespace
}  // namespace zul
