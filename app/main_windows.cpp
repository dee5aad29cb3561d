// kelvatry.exe: plays the embedded song while the credits box is open, and
// stops when it is dismissed, however that happens.
#include <windows.h>

#include "app/credits.h"
#include "app/embedded_song.h"
#include "audio/audio_output.h"
#include "engine/song_loader.h"

namespace {

kel::PlayerState player;
kel::AudioOutput output;

// The one way kelvatry.exe fails: one box with the reason, and exit code 1.
int cannotPlay(const char* what) {
    kel::ErrorText text;
    text = "The music cannot play because ";
    text += what;
    text += ".\n\n";
    text += output.error.c_str();
    text += ".";
    MessageBoxA(nullptr, text.c_str(), kel::kCreditsCaption, MB_OK | MB_ICONERROR);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (!kel::openAudio(player, output)) return cannotPlay("no sound device could be opened");
    kel::loadSong(player, kel::embeddedSong());
    if (!kel::startSong(player, output)) {
        kel::closeAudio(player, output);
        return cannotPlay("the sound device could not start playing");
    }
    MessageBoxA(nullptr, kel::kCreditsBody, kel::kCreditsCaption, MB_OK);
    kel::closeAudio(player, output);
    return 0;
}
