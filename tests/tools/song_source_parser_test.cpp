// Song source as people write it: note names, columns, order lines, levels,
// and errors placed at the line and column where they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/song_builder.h"
#include "tools/song_format/note_names.h"
#include "tools/song_format/route_levels.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/source_lines.h"

namespace kel {
namespace {

// Feeds song source text to zul::buildSongSource and checks the BuiltSong that comes back: its
// image bytes, or its first error with line and column, and also its warnings and sample lists.
// Two tests first call the note name functions directly, since the note bytes expected later rest
// on the same numbering. The expected image is filled in value by value through test::SongBuilder,
// so the parser is compared with numbers worked out by hand. The tests share no state: each writes
// its own text, and the positions in the expected messages come from counting that text's lines
// and columns from 1.
TEST(NoteNames, NameEverySemitoneAndNothingElse) {
    // A byte is octave * 16 + semitone + 1, so A-4 is 4 * 16 + 9 + 1 = 74. An octave uses 12 of
    // its 16 values: 13 to 16 fall in the gap after B-0 and have no name. Names end at B-8, which
    // is 140.
    const struct {
        int byte;
        const char* name;
    } cases[] = {{1, "C-0"}, {2, "C#0"}, {12, "B-0"}, {13, nullptr}, {16, nullptr}, {17, "C-1"},
                 {74, "A-4"}, {140, "B-8"}, {141, nullptr}, {144, nullptr}, {145, nullptr}, {0, nullptr}, {255, nullptr}};
    for (const auto& c : cases) {
        const std::optional<std::string> name = zul::noteName(static_cast<uint8_t>(c.byte));
        EXPECT_EQ(name.value_or("none"), c.name != nullptr ? c.name : "none") << c.byte;
    }
    // The other direction: whatever noteName gives must parse back to the same byte. The counter
    // is an int because a uint8_t would wrap at 255 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        if (const std::optional<std::string> name = zul::noteName(static_cast<uint8_t>(b))) {
            EXPECT_EQ(zul::parseNoteName(*name), b) << *name;
        }
    }
}

TEST(NoteNames, FlatsAndSharpsAcrossOctaves) {
    // A flat shares the byte of the sharp below it, and B# and Cb cross into the next octave: B#3
    // is C-4, 4 * 16 + 1 = 65, and Cb4 is B-3, 3 * 16 + 12 = 60.
    EXPECT_EQ(zul::parseNoteName("Db4"), zul::parseNoteName("C#4"));
    EXPECT_EQ(zul::parseNoteName("B#3"), zul::parseNoteName("C-4"));
    EXPECT_EQ(zul::parseNoteName("Cb4"), zul::parseNoteName("B-3"));
    // Each breaks one rule: there is no H, octaves stop at 8, Cb0 would lie below C-0, letters are
    // upper case, and a natural needs exactly one dash.
    for (const char* wrong : {"H-4", "C-9", "Cb0", "c-4", "C4", "C--4", ""}) EXPECT_FALSE(zul::parseNoteName(wrong)) << wrong;
}

// A source using the shorthands, and the image it must give.
TEST(SongSourceParser, ShorthandsGiveTheExpectedBytes) {
    // A dot means 255 in a module's row but 0 in an order line. The labels 0:, 1: and 2: must
    // agree with the row or position they stand at, and the 13 rows of dots bring the pattern to
    // the 16 it needs.
    const std::string source = R"(# a comment line
tempo 0x244   # 580
volume 37206
module lead Generator voices 2
  envelope 3 rows 4 points 0:127 127:0   # bipolar defaults to 0
  #       wav1 lev1 pit1 wav2 lev2 det vol pit2 harm cut res ecut cenv renv | note slid note2 b17
  initial   17    . 127    0  127 127   0  127    0 127   0    0  127  127 |    0    0     0 0x11
  columns vol note note2
  pattern 0 riff
     0: . C#4 78
     1: 200 .. 200
     2: 7 Db4 0
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
  . . .
module fx Delay
  data 0a0b 0c
  initial 0 18 96 0
route lead -> fx gain 0.5
route fx -> master gain 1.0 pan -1.0
route 1 -> master
track a lead
track b 2
order
0: riff x *2
2: 0 =200
=3 .
)";
    test::SongBuilder song;
    song.masterVolume = 37206;
    song.orderLength = 4;
    // A row is 14 fixed bytes plus 2 for each of the 2 voices, 18 in all, so the initial row lists
    // 18 values. Its second value is the source's dot, 255.
    test::ModuleSpec lead{0, 2, 14, 2, {17, 255, 127, 0, 127, 127, 0, 127, 0, 127, 0, 0, 127, 127, 0, 0, 0, 0x11}, {}, {}};
    lead.data = std::vector<uint8_t>(17, 0);
    lead.data[0] = 255;
    lead.data[4] = 2;
    // The envelope as stored: rows 4, bipolar 0, then the points as pairs of time and level, 0 127
    // and 127 0.
    lead.data.insert(lead.data.end(), {4, 0, 0, 127, 127, 0});
    // Starts with 255 in every cell, so only what the source sets is written below. The columns
    // line puts vol at byte 6, note at 14 and note2 at 16; the columns it leaves out stay 255, and
    // so does the note that row 1 gives as two dots.
    test::Pattern riff(16, test::Row(18, 0xFF));
    riff[0][14] = 66;  // C#4: octave 4, semitone 1
    riff[0][16] = 78;
    riff[1][6] = 200;
    riff[1][16] = 200;
    riff[2][6] = 7;
    riff[2][14] = 66;
    riff[2][16] = 0;
    lead.patterns = {riff};
    song.addModule(lead);
    // Hex pairs may be joined or spaced: 0a0b 0c is the three bytes 10, 11, 12.
    song.addModule(test::ModuleSpec{3, 1, 1, 3, {0, 18, 96, 0}, {}, {10, 11, 12}});
    // Gain is stored in units of 1/16384, so 0.5 becomes 8192 and 1.0 becomes 16384. Pan is
    // shifted up by 1 first, so -1.0 becomes 0. Master is module 0, lead 1 and fx 2, and the
    // source may use these numbers in place of names.
    song.addRoute(1, 2, 8192);
    song.addRoute(2, 0, 16384, 0);
    song.addRoute(1, 0);
    // Pattern p is stored as 16 + p, x as 2, a dot as 0, and =N as N itself. The source writes one
    // line per position across the tracks, while these lists run along the positions of one track:
    // riff x *2 supplies the first two entries of both.
    song.addTrack(1, {16, 16, 16, 3});
    song.addTrack(2, {2, 2, 200, 0});
    const zul::BuiltSong built = zul::buildSongSource(source);
    // The streamed text is evaluated only when the assertion fails, so the error is not
    // dereferenced when there is none.
    ASSERT_FALSE(built.error) << zul::sourceErrorText("source", *built.error);
    const std::vector<uint8_t> expected = song.build();
    // The test must stop on a size mismatch, because the loop indexes both images up to the
    // expected size.
    ASSERT_EQ(built.image.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(built.image[i], expected[i]) << "offset " << i;
}

// Each broken source gives its first error at LINE:COLUMN.
TEST(SongSourceParser, ErrorsNameLineAndColumn) {
    const std::string gen = "module g Generator\n  initial 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // One row short of a full pattern. The error is placed at the pattern keyword, not where the
    // rows run out.
    const std::string rows15 = std::string("  pattern\n") + [] {
        std::string rows;
        for (int r = 0; r < 15; ++r) rows += "    . . . . . . . . . . . . . . . .\n";
        return rows;
    }();
    // Columns include the indent: after four spaces, the D-4 of C-4 D-4 begins at column 9. An
    // error about a whole module is placed at its module line, and one about the header of a
    // source that sets only the tempo at 1:1. The very long row and pattern numbers check that an
    // overflowing number does not wrap round to one that would be accepted.
    const struct {
        std::string source;
        std::string where;  // "LINE:COLUMN: part of the message"
    } cases[] = {
        {"tempo 580\nbogus 1\n", "2:1: \"bogus\" is not a keyword"},
        {"tempo 70000\n", "1:7: tempo 70000 is beyond 65535"},
        {"envelope 0 points 0:1\n", "1:1: \"envelope\" belongs to a module"},
        {gen + "  columns note\n  pattern\n    C-4 D-4\n", "5:9: the row has more than its 1 columns"},
        {gen + "  columns vol note\n  pattern\n    300 C-4\n", "5:5: column vol: 300 is beyond 255"},
        {gen + "  columns note\n  pattern\n    H-4\n", "5:5: column note: \"H-4\" is not a note"},
        {gen + "  columns vol\n  pattern\n    C-4\n", "5:5: column vol: \"C-4\" is not a number"},
        {gen + rows15, "3:3: the pattern has 15 rows, it needs 16"},
        {gen + "  columns note\n  pattern\n    3: C-4\n", "5:5: this line is row 0, not 3"},
        {gen + "  columns note\n  pattern\n    99999999999999999999999: C-4\n", "5:5: this line is row 0, not"},
        {gen + "  pattern 99999999999999999999999\n", "3:11: this is pattern 0"},
        {gen + "  envelope 2 points 0:1 90:5 80:5\n", "3:30: point times must not decrease"},
        {gen + "  envelope 2 points 0:1 128:5\n", "3:25: time 128 is beyond 127"},
        {gen + "  initial 0 0\n", "3:3: the initial row needs 16 values"},
        {gen + "route g -> nowhere\n", "3:12: there is no module nowhere"},
        {gen + "track t g\norder\n  song\n", "5:3: module g (track t) has no pattern song"},
        {gen + "track t g\norder\n  . .\n", "5:5: the order line has 2 entries"},
        {gen + "module g Shaper\n", "3:8: there is already a module named g"},
        {gen + "module s Shaper\n  initial 1 2 3 4\nroute g -> s\nroute s -> g\n", "6:1: route s -> g closes a cycle"},
        {"tempo 0\n", "1:1: header: tempo is 0"},
        {gen + "module v Generator fixed 13\n", "3:1: module v: its rows are 15 bytes long"},
        {gen + "module d Delay\n  data ff\n  data-at 44\n", "3:1: module d's data puts 255 at offset 44"},
        {gen + "size 10\n", "3:1: size 10 is shorter than"},
        {"signature \"ZU\"\n", "1:1: expected: signature"},
        {"bytes 3 0g\n", "1:9: raw bytes are pairs of hex digits"},
        {"tempo 580 # fine\n\"open\n", "2:1: the quoted text has no closing"},
        {gen + "  sample 1 \"kick.wav\"\n", "3:3: only a Sampler has samples"},
        {"module s Sampler\n  sample 0 \"kick.wav\"\n", "2:10: key 0 stops the sound"},
        {"module s Sampler\n  sample 255 \"kick.wav\"\n", "2:10: key 255 is beyond 254"},
        {"module s Sampler\n  sample 1 kick.wav\n", "2:12: the file is written in quotes"},
        {"module s Sampler\n  sample 1 \"\"\n", "2:12: the file is written in quotes"},
        {"module s Sampler\n  sample 1\n", "2:3: expected: sample KEY \"FILE\""},
        {"module s Sampler\n  sample 7 \"a.wav\"\n  sample 7 \"b.wav\"\n", "3:10: key 7 already has a sample, on line 2"},
        {"sample 1 \"kick.wav\"\n", "1:1: \"sample\" belongs to a module"},
        {gen + "route g -> master pan -1.01\n", "3:23: pan -1.01 is out of range: a pan runs from -1.0 (left)"},
        {gen + "route g -> master pan 3.0\n", "3:23: pan 3.0 is out of range"},
        {gen + "route g -> master gain 4.0\n", "3:24: gain 4.0 is out of range: a gain runs from 0.0 to 3.99994"},
    };
    for (const auto& c : cases) {
        const zul::BuiltSong built = zul::buildSongSource(c.source);
        // An ASSERT, since the next line dereferences the error.
        ASSERT_TRUE(built.error) << c.source;
        const std::string text = zul::sourceErrorText("f", *built.error);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test, and a case may give just the first part of the message.
        EXPECT_EQ(text.rfind("f:" + c.where, 0), 0u) << text << "\n--- source:\n" << c.source;
        // A failed build must not hand back a partly made image.
        EXPECT_TRUE(built.image.empty());
    }
}

// A decimal pan or gain reaches every stored value: what zul info shows as a
// decimal is accepted back, beyond the right (left inverted) included.
TEST(SongSourceParser, DecimalLevelsCoverTheWholeField) {
    // Dividing by 16384, a power of two, is exact in a double, so each of the 65536 stored values
    // is asked for precisely. ASSERT stops at the first miss instead of reporting thousands.
    for (uint32_t n = 0; n <= 65535; ++n) {
        ASSERT_EQ(zul::routeLevelUnits(zul::RouteLevel::Pan, n / 16384.0 - 1.0), n);
        ASSERT_EQ(zul::routeLevelUnits(zul::RouteLevel::Gain, n / 16384.0), n);
    }
    // Beyond +1.000 the text also gives the level of the left side, here negative. At exactly
    // 32768 that part is absent.
    EXPECT_EQ(zul::panText(49152), "+2.000 (49152; left -1.000)");
    EXPECT_EQ(zul::panText(32768), "+1.000 (32768)");
    // Five decimals are enough to reach the top of the field: 3.99994 * 16384 is about 65535.02
    // and must be stored as 65535. Pan 2.99994 gives the same number once 1 is added.
    const zul::BuiltSong built = zul::buildSongSource("module g Generator\nroute g -> master pan 2.99994 gain 3.99994\n");
    ASSERT_FALSE(built.error) << built.error->message;
    EXPECT_EQ(test::imageOf(built.image).route(0).pan, 65535);
    EXPECT_EQ(test::imageOf(built.image).route(0).gain, 65535);
}

// A Generator's initial vol is never heard where its patterns leave vol out
// (every row then sets 255): the build warns at the columns line.
TEST(SongSourceParser, AnInitialVolThePatternsReplaceIsWarnedOf) {
    const auto source = [](int vol, const std::string& patterns) {
        // Vol is the seventh of the 16 initial values, byte 6 of the row; the others are 0.
        std::string text = "module g Generator\n  initial 0 0 0 0 0 0 " + std::to_string(vol) + " 0 0 0 0 0 0 0 0 0\n";
        // Adds one pattern for each letter. A columns line stays in force for the patterns after
        // it, so the letter a gives full rows only when no v or n comes before it.
        for (const char columns : patterns) {
            text += columns == 'v' ? "  columns vol note\n" : columns == 'n' ? "  columns note\n" : "";
            text += "  pattern\n";
            const char* row = columns == 'v' ? "    100 .\n" : columns == 'n' ? "    .\n" : "    . . . . . . . . . . . . . . . .\n";
            for (int r = 0; r < 16; ++r) text += row;
        }
        return text;
    };
    const struct {
        int vol;
        const char* patterns;  // each pattern's columns: v vol and note, n note only, a all
        const char* warning;
    } cases[] = {
        {100, "n", "f:3:3: warning: module g: its initial vol 100 is never heard: these columns leave vol out"},
        {100, "vn", "f:21:3: warning: module g: its initial vol 100"},
        {100, "v", nullptr},
        {100, "a", nullptr},
        {100, "", nullptr},
        {0, "n", nullptr},    // silent until the first row either way
        {255, "n", nullptr},  // what the rows play
    };
    for (const auto& c : cases) {
        const zul::BuiltSong built = zul::buildSongSource(source(c.vol, c.patterns));
        ASSERT_FALSE(built.error) << built.error->message;
        if (c.warning == nullptr) {
            // The first warning is read only if this expectation fails, which means that there is
            // one.
            EXPECT_TRUE(built.warnings.empty()) << c.vol << " " << c.patterns << ": " << built.warnings[0].message;
            continue;
        }
        // Exactly one warning is wanted, and the test must stop otherwise because the next line
        // reads the first.
        ASSERT_EQ(built.warnings.size(), 1u) << c.vol << " " << c.patterns;
        EXPECT_EQ(zul::sourceWarningText("f", built.warnings[0]).rfind(c.warning, 0), 0u)
            << zul::sourceWarningText("f", built.warnings[0]);
    }
}

// A Sampler's sample lines come out of the build beside the image, which
// they do not change, each in its module's list.
TEST(SongSourceParser, SampleLinesNameASamplersSoundsBesideTheImage) {
    const std::string plain = "module g Generator\nmodule drums Sampler\n  initial 0\nmodule hats Sampler\n";
    // The space inside the quotes belongs to the file name, while the hash after the closing quote
    // starts a comment.
    const std::string withSamples =
        "module g Generator\nmodule drums Sampler\n  sample 36 \"kit/kick one.wav\"   # a space in the name\n"
        "  initial 0\n  sample 2 \"/abs/snare.flac\"\nmodule hats Sampler\n";
    const zul::BuiltSong without = zul::buildSongSource(plain);
    const zul::BuiltSong with = zul::buildSongSource(withSamples);
    ASSERT_FALSE(with.error) << zul::sourceErrorText("source", *with.error);
    EXPECT_EQ(with.image, without.image);
    // One list for each module in source order, without master. The index is therefore one less
    // than the module number a route uses: drums is module 2 but samples[1].
    ASSERT_EQ(with.samples.size(), 3u);
    EXPECT_TRUE(with.samples[0].empty());
    EXPECT_TRUE(with.samples[2].empty());
    // The lines keep their source order and are not sorted by key: 36 comes before 2.
    ASSERT_EQ(with.samples[1].size(), 2u);
    EXPECT_EQ(with.samples[1][0].key, 36);
    EXPECT_EQ(with.samples[1][0].file, "kit/kick one.wav");
    EXPECT_EQ(with.samples[1][0].at.line, 3);
    EXPECT_EQ(with.samples[1][1].key, 2);
    EXPECT_EQ(with.samples[1][1].file, "/abs/snare.flac");
}

// What a source may make is bounded before it is allocated, and tokens are
// read a line at a time, so that a small or a malformed text takes little memory.
TEST(SongSourceParser, SourcesThatWouldMakeTooMuchStopEarly) {
    // Each pattern of these modules makes 16 rows of 4 + 255 * 255 bytes from 17 short lines.
    std::string wide;
    // A pattern here takes 16 * 65029 = 1040464 bytes. 257 of them stay below 268435456 and the
    // 258th goes past it; module a holds 255, so the third pattern of b is the one refused.
    for (const char* name : {"a", "b"}) {
        wide += "module " + std::string(name) + " Shaper voices 255 pervoice 255\n  columns mode\n";
        for (int p = 0; p < 255; ++p) {
            wide += "  pattern\n";
            for (int r = 0; r < 16; ++r) wide += "    0\n";
        }
    }
    std::string words = "tempo 580\nmodule d Delay\n  data";
    // The word data counts too, so the line is one word over and the last 00 is refused. The first
    // 00 starts at column 8 and each takes 3 columns, which puts the nth at 5 + 3 * n.
    for (size_t i = 0; i < zul::kMaxTokensPerLine; ++i) words += " 00";
    const struct {
        std::string source;
        std::string where;
    } cases[] = {
        // Module b's third pattern is the first beyond the bound, at line 2 + 255 * 17 + 2 + 2 * 17 + 1.
        {wide, "f:4374:3: the song grows beyond 268435456 bytes, the most an image holds"},
        {words, "f:3:" + std::to_string(5 + 3 * zul::kMaxTokensPerLine) + ": the line has more than 131072 words"},
        {"tempo 580\n" + std::string(zul::kMaxTokensPerLine + 1, 'x') + "\n", "f:2:1: \"x"},  // one long word is fine
    };
    for (const auto& c : cases) {
        const zul::BuiltSong built = zul::buildSongSource(c.source);
        ASSERT_TRUE(built.error);
        const std::string text = zul::sourceErrorText("f", *built.error);
        EXPECT_EQ(text.substr(0, c.where.size()), c.where);
    }
    // A caller may bound the image further (the source fuzzer does): its size,
    // offsets and blocks alike.
    for (const std::string big : {"size 70000\n", "bytes 69999 00\n", "module d Delay\n  initial 0 1 0 0\n  data-at 70000\n",
                                  "module g Generator\n  initial 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\ntrack t g\ntrack u g\norder\n  x x *35000\n"}) {
        // Each source needs at least 70000 bytes, the order one through 2 tracks * 35000
        // positions. Building it first without the tighter bound shows that the source is valid,
        // so the failure at 65536 comes from the bound.
        const zul::BuiltSong whole = zul::buildSongSource(big);
        EXPECT_FALSE(whole.error) << big << zul::sourceErrorText("f", *whole.error);
        EXPECT_TRUE(zul::buildSongSource(big, 65536).error) << big;
    }
}

TEST(SongSourceParser, RepeatedOrderLinesFillEveryPositionAndPlaceErrors) {
    std::string source = "module g Generator\n  initial 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // With the most positions an order can have here, 255 tracks make 255 * 65535 = 16711425
    // entries out of a single order line.
    for (int t = 0; t < 255; ++t) source += "track t" + std::to_string(t) + " g\n";
    source += "order\n";
    for (int t = 0; t < 255; ++t) source += " x";
    source += " *65535\n";
    const zul::BuiltSong built = zul::buildSongSource(source);
    ASSERT_FALSE(built.error) << built.error->message;
    const SongImage image = test::imageOf(built.image);
    ASSERT_EQ(image.header().orderLength, 65535);
    // The last track at the last position, both counted from 0, so a repeat that stopped early
    // would show here. The x is stored as 2.
    EXPECT_EQ(image.orderEntry(254, 65534), 2);

    // A problem of one position is placed at its entry on the line that made it.
    std::string onePattern = "module g Generator\n  initial 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n  columns note\n  pattern\n";
    for (int r = 0; r < 16; ++r) onePattern += "    .\n";
    const zul::BuiltSong wrong = zul::buildSongSource(onePattern + "track a g\ntrack b g\norder\n  x x *3\n  x =17\n");
    ASSERT_TRUE(wrong.error);
    EXPECT_EQ(zul::sourceErrorText("f", *wrong.error), "f:25:5: track b, position 3: entry 17 plays pattern 1, but module g has 1 patterns");
}

}  // namespace
}  // namespace kel
