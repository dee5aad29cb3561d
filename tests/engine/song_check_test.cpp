// The check that guards the engine from images read from files.
#include "engine/song_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/embedded_song.h"
#include "tests/support/song_builder.h"

namespace kel {
namespace {

using test::ModuleSpec;
using test::SongBuilder;

// With the defaults a row takes 14 + 2 * 1 = 16 bytes, and the 17 data bytes hold zero envelope
// points, which the check accepts. Tests pass longer data to add envelope definitions after those
// 17 bytes.
ModuleSpec generator(uint8_t voices = 1, std::vector<uint8_t> data = std::vector<uint8_t>(17, 0)) {
    ModuleSpec m;
    m.type = 0;
    m.voiceCount = voices;
    m.fixedBytes = 14;
    m.bytesPerVoice = 2;
    // The initial row and the pattern rows must have the length that fixedBytes and bytesPerVoice
    // announce, so both are sized from the same sum.
    m.initialRow = std::vector<uint8_t>(14 + 2 * voices, 0);
    m.patterns = {test::repeatRow(std::vector<uint8_t>(14 + 2 * voices, 0xFF))};
    m.data = std::move(data);
    return m;
}

// A row is 1 + 3 = 4 bytes long for one voice, one more than the three a Delay reads. That spare
// byte lets the corruption table shorten the row to 3 bytes and still expect acceptance.
ModuleSpec delay() {
    ModuleSpec m;
    m.type = 3;
    m.fixedBytes = 1;
    m.bytesPerVoice = 3;
    m.initialRow = {0, 2, 96, 0};
    return m;
}

// Generator 1 -> Delay 2 -> master, Generator 1 -> master, one track.
SongBuilder validSong() {
    // Modules are numbered from 1 in the order they are added, and destination 0 is the master.
    // The byte offsets used in the tests below depend on these exact counts: two modules, three
    // routes and one track of two positions. Adding anything here moves them.
    SongBuilder song;
    song.orderLength = 2;
    song.addModule(generator());
    song.addModule(delay());
    song.addRoute(1, 2);
    song.addRoute(2, 0, 8000, 20000);
    song.addRoute(1, 0);
    // Entry 16 plays pattern 0 of module 1, the only pattern it has. The two entries match
    // orderLength.
    song.addTrack(1, {16, 2});
    return song;
}

// An empty string means the image was accepted, so accepting and rejecting cases can share one
// comparison.
std::string check(const std::vector<uint8_t>& bytes) { return checkSong(test::imageOf(bytes)).text; }

TEST(SongCheck, AcceptsValidImagesAndTheEmbeddedSong) {
    EXPECT_EQ(check(validSong().build()), "");
    EXPECT_EQ(checkSong(embeddedSong()).text, "");
}

// Each shorter prefix must be refused, from the empty image up to the one lacking just its last
// byte. This works because the last block of a valid image ends exactly at its end.
TEST(SongCheck, RejectsEveryTruncation) {
    const std::vector<uint8_t> bytes = validSong().build();
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_NE(checkSong(SongImage{bytes.data(), size}).text, "") << size;
}

// A case either patches the built bytes in place or changes the builder and assigns a new build to
// the bytes. Adding a route needs the second way, since it moves what follows. An empty message
// marks a change that must still pass.
struct Corruption {
    const char* what;
    std::function<void(SongBuilder&, std::vector<uint8_t>&)> apply;
    const char* message;
};

// Module records take 13 bytes and routes 6, so 13 + 2 * 13 = 39 and 39 + 3 * 6 = 57. The track
// takes one module byte and two entries, up to 60. In a module record, byte 0 is the type, 2 the
// voices, 3 fixedBytes and 4 bytesPerVoice. The Delay's four row bytes end the image at 349 to
// 352, so dropping one byte cuts its block.
TEST(SongCheck, NamesTheFirstProblemInOneSentence) {
    // Offsets in a validSong image: module records at 13, routes at 39, order table at 57.
    const Corruption cases[] = {
        {"short header", [](SongBuilder&, std::vector<uint8_t>& b) { b.resize(5); },
         "the image is 5 bytes long, shorter than the 13-byte header"},
        {"tempo 0", [](SongBuilder& s, std::vector<uint8_t>& b) { s.tempo = 0; b = s.build(); },
         "header: tempo is 0, it must be at least 1"},
        {"no positions", [](SongBuilder& s, std::vector<uint8_t>& b) { s.orderLength = 0; b = s.build(); },
         "header: orderLength is 0, it must be at least 1 with 1 tracks"},
        {"type 9", [](SongBuilder&, std::vector<uint8_t>& b) { b[13 + 13] = 9; },
         "module 2: type 9 is not a module type (0 Generator, 1 Shaper, 2 Filter, 3 Delay, 4 Sampler, 5 Reverb, 6 "
         "Chorus, 7 Gate)"},
        {"destination", [](SongBuilder&, std::vector<uint8_t>& b) { b[39 + 6 + 1] = 19; },
         "route 2: destination 19 is beyond the 2 modules"},
        {"source 0", [](SongBuilder&, std::vector<uint8_t>& b) { b[39] = 0; },
         "route 1: source 0 is not one of the 2 modules"},
        {"cycle", [](SongBuilder& s, std::vector<uint8_t>& b) { s.addRoute(2, 1); b = s.build(); },
         "route 4: 2 -> 1 closes a cycle of routes"},
        {"self route", [](SongBuilder& s, std::vector<uint8_t>& b) { s.addRoute(2, 2); b = s.build(); },
         "route 4: 2 -> 2 closes a cycle of routes"},
        {"track module", [](SongBuilder&, std::vector<uint8_t>& b) { b[57] = 3; },
         "track 1: trackModule 3 is not one of the 2 modules"},
        {"pattern", [](SongBuilder&, std::vector<uint8_t>& b) { b[57 + 1 + 1] = 17; },
         "track 1, position 1: entry 17 plays pattern 1, but module 1 has 1 patterns"},
        {"pattern block", [](SongBuilder&, std::vector<uint8_t>& b) { b.resize(b.size() - 1); },
         "module 2: its pattern block of 4 bytes at offset 349 runs past the end of the image (352 bytes)"},
        {"three Delay bytes are enough", [](SongBuilder&, std::vector<uint8_t>& b) { b[13 + 13 + 3] = 0; },  // Delay fixedBytes 0: n = 3
         ""},
        {"rows too short", [](SongBuilder&, std::vector<uint8_t>& b) { b[13 + 13 + 4] = 1; },  // Delay n = 2
         "module 2: its rows are 2 bytes long, but a Delay with 1 voices reads 3"},
        {"generator voices 0", [](SongBuilder&, std::vector<uint8_t>& b) { b[13 + 2] = 0; },
         "module 1: its rows are 14 bytes long, but a Generator with 0 voices reads 16"},
    };
    for (const Corruption& c : cases) {
        // Each case starts from a new song, so one corruption cannot hide or cause the next one's
        // message.
        SongBuilder song = validSong();
        std::vector<uint8_t> bytes = song.build();
        c.apply(song, bytes);
        EXPECT_EQ(check(bytes), c.message) << c.what;
    }
}

// Where the check puts a problem: the kind of record, its number and the
// image byte at fault, which the source builder turns into a line.
TEST(SongCheck, PlacesTheProblemInItsRecord) {
    using Place = SongProblem::Place;
    // Records count from 1, with 0 for the header, while positions within a track count from 0 and
    // stay 0 for other places.
    struct Case {
        const char* what;
        std::function<void(SongBuilder&, std::vector<uint8_t>&)> apply;
        Place place;
        int record, position;
        size_t byte;
    };
    // The bytes follow from the same offsets: the second module's type is at 13 + 13 = 26, the
    // second route's destination at 39 + 6 + 1 = 46, and position 1 of the track at 57 + 1 + 1 =
    // 59, after the module byte and position 0.
    const Case cases[] = {
        {"tempo 0", [](SongBuilder& s, std::vector<uint8_t>& b) { s.tempo = 0; b = s.build(); }, Place::Header, 0, 0,
         kTempoByte},
        {"type 9", [](SongBuilder&, std::vector<uint8_t>& b) { b[13 + 13] = 9; }, Place::Module, 2, 0, 26},
        {"destination", [](SongBuilder&, std::vector<uint8_t>& b) { b[39 + 6 + 1] = 19; }, Place::Route, 2, 0, 46},
        {"track module", [](SongBuilder&, std::vector<uint8_t>& b) { b[57] = 3; }, Place::Track, 1, 0, 57},
        {"pattern", [](SongBuilder&, std::vector<uint8_t>& b) { b[57 + 1 + 1] = 17; }, Place::OrderEntry, 1, 1, 59},
    };
    for (const Case& c : cases) {
        SongBuilder song = validSong();
        std::vector<uint8_t> bytes = song.build();
        c.apply(song, bytes);
        const SongProblem problem = checkSong(test::imageOf(bytes));
        EXPECT_EQ(problem.place, c.place) << c.what;
        EXPECT_EQ(problem.record, c.record) << c.what;
        EXPECT_EQ(problem.position, c.position) << c.what;
        EXPECT_EQ(problem.byte, c.byte) << c.what;
    }
    EXPECT_FALSE(checkSong(test::imageOf(validSong().build())).found());
}

TEST(SongCheck, RejectsGeneratorDataTheEnvelopesCannotBeBuiltFrom) {
    // The smallest song that carries the data: one Generator routed to the master, without tracks.
    auto withData = [](std::vector<uint8_t> data) {
        SongBuilder song;
        song.addModule(generator(1, std::move(data)));
        song.addRoute(1, 0);
        return song.build();
    };
    std::vector<uint8_t> data(17, 0);
    data[1] = 2;  // envelope 0 with two points
    std::vector<uint8_t> good = data;
    // A definition is two leading bytes followed by a time and a value for each point. Here the
    // points are (0, 127) and (127, 0), so two points take 2 + 2 * 2 = 6 bytes and 127 is still an
    // allowed time.
    good.insert(good.end(), {1, 0, 0, 127, 127, 0});
    EXPECT_EQ(check(withData(good)), "");

    std::vector<uint8_t> backwards = data;
    // The times are the third and fifth bytes, 90 and then 30.
    backwards.insert(backwards.end(), {1, 0, 90, 127, 30, 0});
    EXPECT_EQ(check(withData(backwards)), "module 1: envelope 0, point 2: time 30 comes before the previous point's 90");

    std::vector<uint8_t> late = data;
    late.insert(late.end(), {1, 0, 0, 127, 128, 0});
    EXPECT_EQ(check(withData(late)), "module 1: envelope 0, point 2: time 128 is beyond 127");

    // The counts announce a definition the image does not hold: the block
    // runs into the pattern data and past the end.
    std::vector<uint8_t> counts(17, 0);
    // One envelope of 255 points needs 2 + 2 * 255 = 512 bytes after the 17 leading ones, which
    // gives the 529 in the message.
    counts[16] = 255;
    EXPECT_NE(check(withData(counts)).find("module 1: its envelope definitions need 529 bytes"), std::string::npos);

    // 255 rows at tempo 1 would need gigabytes.
    std::vector<uint8_t> huge = data;
    huge.insert(huge.end(), {255, 0, 0, 127, 127, 0});
    // The song is built by hand because withData leaves the tempo at the builder's default.
    SongBuilder slow;
    slow.tempo = 1;
    slow.addModule(generator(1, huge));
    slow.addRoute(1, 0);
    EXPECT_NE(check(slow.build()).find("more than the 1024 MiB a song may use"), std::string::npos);
}

}  // namespace
}  // namespace kel
