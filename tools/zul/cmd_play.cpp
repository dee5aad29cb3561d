// zul play: plays a song through the sound device until Enter, Ctrl-D or
// Ctrl-C, with a status line on a terminal.
#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

#ifdef ZUL_WITH_PLAYER
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/console_wait.h"
#include "tools/zul/module_choice.h"
#include "tools/zul/play_status.h"
#include "tools/zul/sample_option.h"
#include "tools/zul/section_stream.h"
#include "tools/zul/song_input.h"
#include "tools/zul/song_samples.h"
#include "tools/zul/stream_playback.h"

namespace zul {

namespace {

struct PlayOptions {
    std::string song;
    SectionBounds section;
    bool loop = false;
    ModuleChoice choice;
    int threads = 1;
    std::vector<std::string> samples;  // KEY=FILE
};

void runPlay(const PlayOptions& options) {
    const SongInput song = readCheckedSong(options.song);
    const SongSamples samples = loadSongSamples(song, options.samples);
    reportSongSamples(song, samples, !options.samples.empty());
    const HeardSong heard = heardSong(song, options.choice);
    const kel::SongImage view = heard.image();
    const kel::SongHeader& header = heard.header;
    const int32_t rowFrames = heard.rowFrames;
    // Without --to or --loop the song plays on through its loops until stopped.
    SongSection section{0, kEndless};
    if (!options.section.from.empty() || !options.section.to.empty() || options.loop)
        section = songSection(options.section, header, rowFrames);
    if (!options.loop && options.section.to.empty()) section.to = kEndless;
    SectionStream stream(view, section, options.loop ? 0 : 1, options.threads,
                         [&samples](kel::PlayerState& player) -> std::shared_ptr<void> {
                             attachSongSamples(player, samples);
                             return nullptr;
                         });

    StreamPlayback playback(stream);
    if (const char* failure = playback.start())
        throw InputError("zul play: " + std::string(failure) + " (" + playback.error() +
                         "); `zul render` can write the song to a WAV file instead");
    const SongClock clock{kel::kSampleRate, rowFrames, header.orderLength, header.trackCount};

    const bool live = isatty(STDERR_FILENO);
    std::fprintf(stderr, "Playing %s: Enter, Ctrl-D or Ctrl-C stops.\n", song.name.c_str());
    std::size_t shownWidth = 0;
    const auto tick = [&] {
        const StreamPosition now = playback.position();
        if (now.ended) return false;
        if (!live) return true;
        const std::string line = statusLine(clock, kel::PlayingNow{now.songFrame, now.soundingTracks});
        // Spaces wipe what is left of a longer previous line.
        const int wipe = static_cast<int>(shownWidth > line.size() ? shownWidth - line.size() : 0);
        std::fprintf(stderr, "\r%s%*s", line.c_str(), wipe, "");
        std::fflush(stderr);
        shownWidth = line.size();
        return true;
    };
    kel::waitForStopRequest(tick, live ? 100 : 20);
    const std::string lost = playback.stop();
    if (live) std::fprintf(stderr, "\n");
    if (!lost.empty()) std::fprintf(stderr, "zul play: %s\n", lost.c_str());
}

}  // namespace

void addPlayCommand(CLI::App& zul) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command =
        zul.add_subcommand("play", "Play a song through the sound device until Enter, Ctrl-D or Ctrl-C");
    command->add_option("SONG", options->song, "Song image or source file (default: the embedded song)");
    command->add_option("--from", options->section.from, "Start at order position POS, row ROW (from 0; the state is the song's there)")
        ->type_name("POS[:ROW]");
    command->add_option("--to", options->section.to, "Stop before POS:ROW (the end of the loop with --loop)")
        ->type_name("POS[:ROW]");
    command->add_flag("--loop", options->loop, "Repeat the section from --from to --to (or the song's end) without end");
    command->add_option("--solo", options->choice.solo, "Hear only this module (name or number) and its path to the master; repeatable")
        ->allow_extra_args(false);
    command->add_option("--mute", options->choice.mute, "Silence this module (name or number), which keeps running; repeatable")
        ->allow_extra_args(false);
    command->add_option("--threads", options->threads, "Threads that render (default 1)")->check(CLI::Range(1, 256));
    addSampleOption(*command, options->samples);
    command->callback([options] { runPlay(*options); });
}

}  // namespace zul

#else

namespace zul {

void addPlayCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("play", "Play a song through the sound device (not in this build)");
    command->allow_extras();
    command->callback([] {
        throw InputError("this zul was built without the player, so it cannot play; zul render writes a WAV file");
    });
}

}  // namespace zul

#endif
