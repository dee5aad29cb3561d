/*
 * Turns the names or numbers given for solo and mute into one flag per module, and applies those
 * flags to a song by zeroing route gains in its image. Names are resolved first; the flags are
 * then combined with the song's routes, which are followed downstream and upstream from each
 * soloed module. The same walk serves both the question of which modules are heard and the choice
 * of routes to silence. Module indexes are 0-based here, while route records count modules from 1
 * and use 0 for the master.
 */
#include "tools/session/module_choice.h"

#include <algorithm>
#include <charconv>

#include "engine/song_loader.h"

#include "tools/session/input_error.h"

namespace zul {

// Names are tried before numbers, so a module named "2" wins over the second module, and of two
// equal names the first is found. A number must fill the whole text and lie in range: with three
// modules "3" gives index 2, while "0", "4" and "2x" throw.
int findModule(const std::vector<std::string>& moduleNames, const std::string& name) {
    for (size_t k = 0; k < moduleNames.size(); ++k)
        if (moduleNames[k] == name) return static_cast<int>(k);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (!name.empty() && error == std::errc() && end == name.data() + name.size() && number >= 1 &&
        number <= moduleNames.size())
        return static_cast<int>(number - 1);
    std::string known;
    for (const std::string& each : moduleNames) known += (known.empty() ? "" : ", ") + each;
    throw InputError("the song has no module " + name + (moduleNames.empty() ? "" : "; its modules are " + known) +
                     (moduleNames.empty() ? "" : " (or their numbers, 1 to " + std::to_string(moduleNames.size()) + ")"));
}

ChosenModules chooseModules(const std::vector<std::string>& moduleNames, const ModuleChoice& choice) {
    ChosenModules chosen{std::vector<bool>(moduleNames.size(), false), std::vector<bool>(moduleNames.size(), false)};
    for (const std::string& name : choice.solo) chosen.soloed[static_cast<size_t>(findModule(moduleNames, name))] = true;
    for (const std::string& name : choice.mute) chosen.muted[static_cast<size_t>(findModule(moduleNames, name))] = true;
    return chosen;
}

// Flags are copied by name, not by position. If a name occurs twice in `from`, the later one
// decides. The muted flags must be as many as the soloed ones, since only the length of soloed is
// checked.
ChosenModules chooseByName(const ChosenModules& chosen, const std::vector<std::string>& from,
                           const std::vector<std::string>& to) {
    ChosenModules renamed{std::vector<bool>(to.size(), false), std::vector<bool>(to.size(), false)};
    for (size_t k = 0; k < to.size(); ++k)
        for (size_t j = 0; j < from.size() && j < chosen.soloed.size(); ++j)
            if (from[j] == to[k]) {
                renamed.soloed[k] = chosen.soloed[j];
                renamed.muted[k] = chosen.muted[j];
            }
    return renamed;
}

namespace {

// Marks every module that `from` reaches through routes (`downstream`) or
// that reaches `from` (upstream), `from` included.
void reach(const kel::SongImage& image, int from, bool downstream, std::vector<bool>& marked) {
    // Stops at a module already marked, which ends the recursion on a cycle and avoids walking
    // shared paths twice. The mark has to be set before the routes are followed.
    if (marked[static_cast<size_t>(from)]) return;
    marked[static_cast<size_t>(from)] = true;
    const kel::SongHeader header = image.header();
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        // The master has no module index, so destination - 1 would be -1.
        if (route.destination == 0) continue;
        if (downstream && route.source == from + 1) reach(image, route.destination - 1, true, marked);
        if (!downstream && route.destination == from + 1) reach(image, route.source - 1, false, marked);
    }
}

// Where the solos reach. `path`: the soloed modules and what they feed on
// the way to the master; `feeding`: what feeds a soloed effect, which is
// heard through it.
struct SoloReach {
    bool any = false;
    std::vector<bool> path, feeding;
};

SoloReach soloReach(const kel::SongImage& image, const std::vector<bool>& soloed) {
    const size_t modules = image.header().moduleCount;
    SoloReach solos{false, std::vector<bool>(modules, false), std::vector<bool>(modules, false)};
    for (size_t k = 0; k < modules; ++k) {
        if (!soloed[k]) continue;
        solos.any = true;
        // All solos can share this vector: where a walk meets a marked module, everything
        // downstream of it is marked already.
        reach(image, static_cast<int>(k), true, solos.path);
        // A fresh vector for each solo, so that only module k itself is left out below. If A feeds
        // B and both are soloed, A still counts as feeding B.
        std::vector<bool> upstream(modules, false);
        reach(image, static_cast<int>(k), false, upstream);
        for (size_t j = 0; j < modules; ++j) solos.feeding[j] = solos.feeding[j] || (upstream[j] && j != k);
    }
    return solos;
}

}  // namespace

std::vector<bool> heardModules(const kel::SongImage& image, const ChosenModules& chosen) {
    const SoloReach solos = soloReach(image, chosen.soloed);
    std::vector<bool> heard(chosen.muted.size());
    // A mute wins over a solo of the same module. It affects only that module's own flag: a module
    // heard solely through a muted one still counts as heard.
    for (size_t k = 0; k < heard.size(); ++k)
        heard[k] = !chosen.muted[k] && (!solos.any || solos.path[k] || solos.feeding[k]);
    return heard;
}

void toggleModule(const kel::SongImage& image, ChosenModules& chosen, int k) {
    const size_t m = static_cast<size_t>(k);
    if (heardModules(image, chosen)[m]) {
        chosen.muted[m] = true;
        return;
    }
    // The mute goes first, and only then is it known whether a solo elsewhere still keeps the
    // module out.
    chosen.muted[m] = false;
    if (!heardModules(image, chosen)[m]) chosen.soloed[m] = true;
}

void silenceRoutes(std::vector<uint8_t>& bytes, const ChosenModules& chosen) {
    const kel::SongImage image{bytes.data(), bytes.size()};
    const kel::SongHeader header = image.header();
    const SoloReach solos = soloReach(image, chosen.soloed);
    const std::vector<bool>& path = solos.path;
    const std::vector<bool>& feeding = solos.feeding;
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        const size_t source = route.source - 1u;
        // Wraps to a huge value when the destination is 0, so each use as an index comes after a
        // test for that.
        const size_t to = route.destination - 1u;  // when not the master
        bool heard = !chosen.muted[source];
        if (solos.any && heard) {
            // Routes into modules nobody hears are left alone: their state runs on as in the song.
            if (route.destination != 0 && !path[to] && !feeding[to]) continue;
            // With A feeding an echo B, both routed to the master, and B soloed, path holds B and
            // feeding holds A. A to B and B to the master stay, while A to the master is silenced.
            heard = (path[source] && (route.destination == 0 || path[to])) ||
                    (feeding[source] && route.destination != 0 && (feeding[to] || chosen.soloed[to]));
        }
        if (heard) continue;
        // The gain is the two bytes at offset 2 of the route record.
        uint8_t* gain = bytes.data() + image.routeTableOffset() + kel::kRouteRecordBytes * static_cast<size_t>(r) + 2;
        gain[0] = gain[1] = 0;
    }
}

HeardSong heardSong(const SongInput& song, const ChosenModules& chosen) {
    // The choice is applied to these bytes, not to the song's own. The header stays right because
    // only route gains change.
    HeardSong heard{song.bytes, song.image().header(), 0};
    heard.rowFrames = kel::rowFrames(kel::kSampleRate, heard.header.tempo);
    const auto any = [](const std::vector<bool>& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); };
    if (any(chosen.soloed) || any(chosen.muted)) silenceRoutes(heard.bytes, chosen);
    return heard;
}

HeardSong heardSong(const SongInput& song, const ModuleChoice& choice) {
    return heardSong(song, chooseModules(song.moduleNames, choice));
}

}  // namespace zul
