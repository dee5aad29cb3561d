// A session plays its song from any position as the song renders there, and
// an edit from the listener's row as the edited song renders there; the
// states it keeps follow solo and mute, kept where only master routes change.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "tools/session/session.h"

namespace zul {
namespace {

using Pcm = std::vector<int16_t>;

// `frames` frames of an image from song frame `from`, rendered from its start.
Pcm wholeSongFrom(const std::vector<uint8_t>& image, uint64_t from, uint64_t frames) {
    kel::OfflineRender renderer(kel::SongImage{image.data(), image.size()});
    renderer.skip(from);
    Pcm pcm(2 * frames);
    renderer.render(pcm.data(), frames);
    return pcm;
}

Pcm play(Session& session, uint64_t from, uint64_t frames) {
    std::unique_ptr<SectionStream> stream = session.stream(SongSection{0, kEndless}, 1, from);
    Pcm pcm(2 * frames);
    EXPECT_EQ(stream->render(pcm.data(), frames), frames);
    return pcm;
}

SongInput embedded() {
    return checkedSong("embedded song", std::vector<uint8_t>(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize));
}

std::shared_ptr<const SongSamples> noSounds(const SongInput& song) {
    return std::make_shared<const SongSamples>(loadSongSamples(song, {}, {}));
}

ChosenModules noChoice(const SongInput& song) { return chooseModules(song.moduleNames, {}); }

constexpr uint64_t kRowFrames = 4562;
uint64_t at(uint64_t position, uint64_t row) { return (position * 16 + row) * kRowFrames; }

// The listener at 150:7; an edit to the first row of the pattern the lead's
// track plays at 148 changes the song from its first use of that pattern on.
TEST(Session, AnEditIsHeardFromTheListenersRowAsTheEditedSongRendersThere) {
    SongInput song = embedded();
    Session session(song, noSounds(song), noChoice(song));
    while (session.fillStep(1 << 20)) {
    }
    EXPECT_EQ(session.cache()->count(), 207u);

    const kel::SongImage image = song.image();
    int track = 0;
    while (!kel::isPatternEntry(image.orderEntry(track, 148))) ++track;
    const kel::ModuleRecord module = image.module(image.trackModule(track) - 1);
    std::vector<uint8_t> edited = song.bytes;
    edited[module.patternDataOffset + kel::SongImage::patternByteOffset(module.rowLength(), module.patternCount, 14,
                                                                        image.orderEntry(track, 148) - 16, 0)] ^= 1;
    SongInput next = checkedSong("edited", edited);
    const uint32_t kept = session.reload(next, noSounds(next), noChoice(next));
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, 148u);
    EXPECT_EQ(play(session, at(150, 7), 20000), wholeSongFrom(edited, at(150, 7), 20000));

    // Other sounds for a Sampler change every state: none carries over.
    auto sounds = std::make_shared<SongSamples>(*noSounds(next));
    sounds->modules[0].push_back(SamplerSound{1, "x", "test", std::make_shared<const std::vector<int16_t>>(3, 1)});
    EXPECT_EQ(session.reload(next, sounds, noChoice(next)), 0u);
}

// Muting a module whose only route leads to the master (the lead's echo,
// module 3) keeps every state; one that feeds an effect (the hats, module 4,
// feed the echo) starts afresh, and unmuting finds the first
// states again. What plays is the heard song from its start.
TEST(Session, StatesFollowWhatSoloAndMuteReach) {
    SongInput song = embedded();
    Session session(song, noSounds(song), noChoice(song));
    for (int steps = 0; steps < 12 && session.fillStep(1 << 20); ++steps) {
    }
    const std::shared_ptr<SnapshotCache> plain = session.cache();

    ChosenModules echoMuted = noChoice(song);
    echoMuted.muted[static_cast<size_t>(findModule(song.moduleNames, "3"))] = true;
    session.choose(echoMuted);
    EXPECT_EQ(session.cache(), plain);
    EXPECT_EQ(play(session, at(9, 3), 9000), wholeSongFrom(session.heard().bytes, at(9, 3), 9000));

    ChosenModules hatsMuted = noChoice(song);
    hatsMuted.muted[static_cast<size_t>(findModule(song.moduleNames, "4"))] = true;
    session.choose(hatsMuted);
    EXPECT_NE(session.cache(), plain);
    EXPECT_EQ(play(session, at(9, 3), 9000), wholeSongFrom(session.heard().bytes, at(9, 3), 9000));

    session.choose(noChoice(song));
    EXPECT_EQ(session.cache(), plain);
}

// Passes of a section start from its state each time, from the states the
// session saved, and the first may start later.
TEST(Session, PassesOfASectionRepeatItExactly) {
    SongInput song = embedded();
    Session session(song, noSounds(song), noChoice(song));
    const SongSection section{at(30, 5), at(31, 2)};
    std::unique_ptr<SectionStream> stream = session.stream(section, 3, at(30, 9));
    const uint64_t length = section.frames();
    Pcm heard(2 * (3 * length));
    const uint64_t got = stream->render(heard.data(), 3 * length);
    EXPECT_EQ(got, 3 * length - (at(30, 9) - section.from));
    const Pcm once = wholeSongFrom(song.bytes, section.from, length);
    const uint64_t firstPass = length - (at(30, 9) - section.from);
    EXPECT_EQ(Pcm(heard.begin(), heard.begin() + 2 * firstPass), Pcm(once.end() - 2 * firstPass, once.end()));
    for (uint64_t pass = 0; pass < 2; ++pass) {
        const auto from = heard.begin() + static_cast<std::ptrdiff_t>(2 * (firstPass + pass * length));
        EXPECT_EQ(Pcm(from, from + static_cast<std::ptrdiff_t>(2 * length)), once) << "pass " << pass + 2;
    }
}

}  // namespace
}  // namespace zul

namespace zul {
namespace {

// zul play fills states on a thread of its own while the keys and the
// watcher change what is heard: the streams still play the song exactly.
TEST(SessionThreads, FillingBesideChoicesAndEdits) {
    SongInput song = embedded();
    Session session(song, noSounds(song), noChoice(song));
    std::atomic<bool> stop{false};
    std::thread filler([&] {
        while (!stop) session.fillStep(4096);
    });
    std::vector<uint8_t> edited = song.bytes;
    edited[edited.size() - 1] ^= 1;  // a row of the last module's last pattern
    for (int round = 0; round < 3; ++round) {
        ChosenModules chosen = noChoice(song);
        chosen.muted[static_cast<size_t>(round)] = true;
        session.choose(chosen);
        EXPECT_EQ(play(session, at(20 + round, 1), 3000), wholeSongFrom(session.heard().bytes, at(20 + round, 1), 3000));
        SongInput next = checkedSong("edited", round % 2 ? song.bytes : edited);
        session.reload(next, noSounds(next), chosen);
        EXPECT_EQ(play(session, at(5, 2), 3000), wholeSongFrom(session.heard().bytes, at(5, 2), 3000));
    }
    stop = true;
    filler.join();
}

}  // namespace
}  // namespace zul
