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
#include "tools/zul/song_input.h"

namespace zul {

namespace {

std::string clockText(uint64_t frames, int32_t sampleRate) {
    const uint64_t tenths = frames * 10 / static_cast<uint64_t>(sampleRate);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(tenths / 600),
                  static_cast<unsigned long long>(tenths / 10 % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

// Timing of the loaded song, copied before the feeder starts so that the
// status line never reads the engine.
struct SongClock {
    int32_t sampleRate;
    int32_t rowFrames;
    int orderLength;
    int trackCount;

    uint64_t loopFrames() const { return static_cast<uint64_t>(orderLength) * 16 * static_cast<uint64_t>(rowFrames); }
};

// "0:12.3 / 1:05.2  order 3/12  row 07  tracks 12-4": tracks sounding show
// their number's last digit, the others a dash.
std::string statusLine(const SongClock& clock, const kel::PlayingNow& now) {
    const uint64_t inLoop = now.frame % clock.loopFrames();
    const uint64_t row = inLoop / static_cast<uint64_t>(clock.rowFrames);
    std::string text = clockText(inLoop, clock.sampleRate) + " / " + clockText(clock.loopFrames(), clock.sampleRate);
    char position[64];
    std::snprintf(position, sizeof position, "  order %llu/%d  row %02llu  tracks ",
                  static_cast<unsigned long long>(row / 16 + 1), clock.orderLength,
                  static_cast<unsigned long long>(row % 16));
    text += position;
    const int shown = clock.trackCount < 64 ? clock.trackCount : 64;
    for (int t = 0; t < shown; ++t)
        text += (now.soundingTracks >> t & 1) ? static_cast<char>('0' + (t + 1) % 10) : '-';
    return text;
}

void runPlay(const std::string& path) {
    const SongInput song = readCheckedSong(path);
    auto player = std::make_unique<kel::PlayerState>();
    kel::AudioOutput output;
    const auto cannotPlay = [&output](const std::string& what) {
        return InputError("zul play: " + what + " (" + output.error +
                          "); `zul render` can write the song to a WAV file instead");
    };
    if (!kel::openAudio(*player, output)) throw cannotPlay("no audio device could be opened");
    kel::loadSong(*player, song.image());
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
    kel::unloadSong(*player);
}

}  // namespace

void addPlayCommand(CLI::App& zul) {
    auto path = std::make_shared<std::string>();
    CLI::App* command =
        zul.add_subcommand("play", "Play a song through the sound device until Enter, Ctrl-D or Ctrl-C");
    command->add_option("SONG", *path, "Song image file (default: the embedded song)");
    command->callback([path] { runPlay(*path); });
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
