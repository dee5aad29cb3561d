// --solo and --mute: which modules are heard. A module is named as the song
// source names it (for an image, as zul dump names it) or by its number.
// Both work on the routes, so every module keeps running: a muted module's
// routes carry nothing, and a soloed module's path to the master mix carries
// only what starts at it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_image.h"
#include "tools/session/song_input.h"

namespace zul {

struct ModuleChoice {
    std::vector<std::string> solo, mute;  // names or numbers, as typed

    bool empty() const { return solo.empty() && mute.empty(); }
};

// 0-based index of the module `name` names. Throws InputError listing the
// song's module names for a name that is none of them.
int findModule(const std::vector<std::string>& moduleNames, const std::string& name);

// The choice resolved to modules, one flag per module: what the keys of zul
// play change while it plays.
struct ChosenModules {
    std::vector<bool> soloed, muted;
};

// findModule for each name of the choice.
ChosenModules chooseModules(const std::vector<std::string>& moduleNames, const ModuleChoice& choice);

// The same choice for a song whose modules are `to`, matched by name: a
// module the other song does not name is neither soloed nor muted.
ChosenModules chooseByName(const ChosenModules& chosen, const std::vector<std::string>& from,
                           const std::vector<std::string>& to);

// Which modules the choice leaves heard: those not muted and, with a solo,
// those on a soloed module's path to the master mix or feeding a soloed effect.
std::vector<bool> heardModules(const kel::SongImage& image, const ChosenModules& chosen);

// Makes module k heard if it was not, unheard if it was: mutes it, or takes
// its mute away and, if a solo still leaves it out, adds it to the solos.
void toggleModule(const kel::SongImage& image, ChosenModules& chosen, int k);

// Sets the gain of every route that would carry unheard sound to 0 in the
// image bytes: the routes out of a muted module and, with a solo, every route
// into the soloed modules' path to the master that does not start on it.
// What feeds a soloed effect still feeds it, so that soloing an echo plays
// the echo.
void silenceRoutes(std::vector<uint8_t>& image, const ChosenModules& chosen);

// A song as the options have it heard: its image with the choice applied.
struct HeardSong {
    std::vector<uint8_t> bytes;
    kel::SongHeader header;
    int32_t rowFrames;

    kel::SongImage image() const { return kel::SongImage{bytes.data(), bytes.size()}; }
};

HeardSong heardSong(const SongInput& song, const ChosenModules& chosen);
// chooseModules, then the above.
HeardSong heardSong(const SongInput& song, const ModuleChoice& choice);

}  // namespace zul
