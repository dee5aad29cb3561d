// zul play: plays a song through the sound device until Enter, Ctrl-D or
// Ctrl-C, with a status line on a terminal.
#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

#ifdef ZUL_WITH_PLAYER
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/console_wait.h"
#include "audio/audio_output.h"
#include "engine/song_loader.h"
#include "tools/zul/play_status.h"
#include "tools/zul/sample_option.h"
#include "tools/zul/song_input.h"
#include "tools/zul/song_samples.h"

namespace zul {

namespace {

void runPlay(const std::string& path, const std::vector<std::string>& options) {
    const SongInput song = readCheckedSong(path);
    const SongSamples samples = loadSongSamples(song, options);
    auto player = std::make_unique<kel::PlayerState>();
    kel::AudioOutput output;
    const auto cannotPlay = [&output](const std::string& what) {
        return InputError("zul play: " + what + " (" + output.error.c_str() +
                          "); `zul render` can write the song to a WAV file instead");
    };
    if (!kel::openAudio(*player, output)) throw cannotPlay("no audio device could be opened");
    kel::loadSong(*player, song.image());
    attachSongSamples(*player, samples);
    reportSongSamples(song, samples, !options.empty());
    const SongClock clock{player->sampleRate, player->RowFrames, player->header.orderLength, player->header.trackCount};
    if (!kel::startSong(*player, output)) {
        kel::closeAudio(*player, output);
        kel::unloadSong(*player);
        throw cannotPlay("the audio device could not start playing");
    }

    const bool live = isatty(STDERR_FILENO);
    std::fprintf(stderr, "Playing %s: Enter, Ctrl-D or Ctrl-C stops.\n", song.name.c_str());
    std::size_t shownWidth = 0;
    const auto showStatus = [&] {
        const std::string line = statusLine(clock, kel::playingNow(*player, output));
        // Spaces wipe what is left of a longer previous line.
        const int wipe = static_cast<int>(shownWidth > line.size() ? shownWidth - line.size() : 0);
        std::fprintf(stderr, "\r%s%*s", line.c_str(), wipe, "");
        std::fflush(stderr);
        shownWidth = line.size();
    };
    if (live)
        kel::waitForStopRequest(showStatus);
    else
        kel::waitForStopRequest();
    kel::closeAudio(*player, output);
    if (live) std::fprintf(stderr, "\n");
    const std::string lost = kel::lostBlocksText(output);
    if (!lost.empty()) std::fprintf(stderr, "zul play: %s\n", lost.c_str());
    kel::unloadSong(*player);
}

}  // namespace

void addPlayCommand(CLI::App& zul) {
    auto path = std::make_shared<std::string>();
    auto samples = std::make_shared<std::vector<std::string>>();
    CLI::App* command =
        zul.add_subcommand("play", "Play a song through the sound device until Enter, Ctrl-D or Ctrl-C");
    command->add_option("SONG", *path, "Song image file (default: the embedded song)");
    addSampleOption(*command, *samples);
    command->callback([path, samples] { runPlay(*path, *samples); });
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
