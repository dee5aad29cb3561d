// kelvatry: plays the embedded song while the credits are shown, and stops
// when they are dismissed. Takes no arguments and reads no files.
#include <cstdio>
#include <string>

#include "app/credits.h"
#include "app/embedded_song.h"
#include "audio/audio_output.h"
#include "engine/song_loader.h"

namespace {

kel::PlayerState player;
kel::AudioOutput output;

// The one way kelvatry fails: one sentence with the reason, and status 1.
int cannotPlay(const char* what) {
    std::fprintf(stderr, "kelvatry: %s (%s); `zul render` can write the song to a WAV file instead.\n", what,
                 output.error.c_str());
    return 1;
}

}  // namespace

int main() {
    if (!kel::openAudio(player, output)) return cannotPlay("no audio device could be opened");
    kel::loadSong(player, kel::embeddedSong());
    if (!kel::startSong(player, output)) {
        kel::closeAudio(player, output);
        return cannotPlay("the audio device could not start playing");
    }
    kel::showCredits();
    kel::closeAudio(player, output);
    const std::string lost = kel::lostBlocksText(output);
    if (!lost.empty()) std::fprintf(stderr, "kelvatry: %s\n", lost.c_str());
    kel::unloadSong(player);
    return 0;
}
