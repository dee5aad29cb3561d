// kelvatry: plays the embedded song while the credits are shown, and stops
// when they are dismissed. Takes no arguments and reads no files.
#include <cstdio>

#include "app/credits.h"
#include "app/embedded_song.h"
#include "audio/audio_output.h"
#include "engine/song_loader.h"

namespace {

kel::PlayerState player;
kel::AudioOutput output;

int noDevice() {
    std::fprintf(stderr,
                 "kelvatry: no audio device could be opened (%s); `zul render` can write the song to a WAV "
                 "file instead.\n",
                 output.error.c_str());
    return 1;
}

}  // namespace

int main() {
    if (!kel::openAudio(player, output)) return noDevice();
    kel::loadSong(player, kel::embeddedSong());
    if (!kel::startSong(player, output)) {
        kel::closeAudio(player, output);
        return noDevice();
    }
    kel::showCredits();
    kel::closeAudio(player, output);
    kel::unloadSong(player);
    return 0;
}
