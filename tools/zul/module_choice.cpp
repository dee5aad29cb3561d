/*
 * Makes a copy of a song in which only the chosen modules are heard, by zeroing the gains of
 * routes. heardSong turns the solo and mute names into flags with findModule, copies the image
 * bytes and has silenceRoutes edit the copy. silenceRoutes calls reach to follow the routes down
 * and up from each soloed module, then decides route by route. Route records count modules from 1,
 * with destination 0 for the master, while the flags count from 0.
 */
#include "tools/zul/module_choice.h"

#include <charconv>

#include "engine/song_loader.h"

#include "tools/zul/zul_error.h"

namespace zul {

// Names come before numbers, so a module named "2" is found by that name wherever it stands; of
// equal names the first wins. Otherwise the whole text must be a number in range: "3" gives index
// 2, while "0" and "3x" throw.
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

namespace {

// Marks every module that `from` reaches through routes (`downstream`) or
// that reaches `from` (upstream), `from` included.
void reach(const kel::SongImage& image, int from, bool downstream, std::vector<bool>& marked) {
    // Ends the recursion when routes form a loop, and spares a second walk from a module reached
    // twice.
    if (marked[static_cast<size_t>(from)]) return;
    marked[static_cast<size_t>(from)] = true;
    const kel::SongHeader header = image.header();
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        // Nothing lies beyond the master, and its 0 would become index -1 below.
        if (route.destination == 0) continue;
        if (downstream && route.source == from + 1) reach(image, route.destination - 1, true, marked);
        if (!downstream && route.destination == from + 1) reach(image, route.source - 1, false, marked);
    }
}

}  // namespace

void silenceRoutes(std::vector<uint8_t>& bytes, const std::vector<bool>& soloed, const std::vector<bool>& muted) {
    const kel::SongImage image{bytes.data(), bytes.size()};
    const kel::SongHeader header = image.header();
    const size_t modules = header.moduleCount;
    bool anySolo = false;
    // `path`: the soloed modules and what they feed on the way to the master;
    // `feeding`: what feeds a soloed effect, which is heard through it.
    std::vector<bool> path(modules, false), feeding(modules, false);
    for (size_t k = 0; k < modules; ++k) {
        if (!soloed[k]) continue;
        anySolo = true;
        reach(image, static_cast<int>(k), true, path);
        // Starts empty for each soloed module because reach stops at marked ones. Leaving out k
        // itself still lets a soloed module count as feeding when it feeds another soloed one.
        std::vector<bool> upstream(modules, false);
        reach(image, static_cast<int>(k), false, upstream);
        for (size_t j = 0; j < modules; ++j) feeding[j] = feeding[j] || (upstream[j] && j != k);
    }
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        const size_t source = route.source - 1u;
        // Wraps round for the master, so the tests below look at destination before they use it as
        // an index.
        const size_t to = route.destination - 1u;  // when not the master
        // Mute wins over solo: a muted source loses its routes even if it is soloed too.
        bool heard = !muted[source];
        if (anySolo && heard) {
            // Routes into modules nobody hears are left alone: their state runs on as in the song.
            if (route.destination != 0 && !path[to] && !feeding[to]) continue;
            // Say A feeds effect B and the master, and B feeds the master. With B soloed, path
            // holds B and feeding holds A: A to B and B to the master stay, but A to the master is
            // zeroed, so A is heard only through B.
            heard = (path[source] && (route.destination == 0 || path[to])) ||
                    (feeding[source] && route.destination != 0 && (feeding[to] || soloed[to]));
        }
        if (heard) continue;
        // The gain is the two bytes at offset 2 of the route record. Zeroing it keeps the route in
        // place, so no offset in the image moves.
        uint8_t* gain = bytes.data() + image.routeTableOffset() + kel::kRouteRecordBytes * static_cast<size_t>(r) + 2;
        gain[0] = gain[1] = 0;
    }
}

HeardSong heardSong(const SongInput& song, const ModuleChoice& choice) {
    const std::vector<std::string>& names = song.moduleNames;
    // One flag per name, indexed by module number, so the song must have as many names as its
    // header has modules. An unknown name throws before the song is copied.
    std::vector<bool> soloed(names.size(), false), muted(names.size(), false);
    for (const std::string& name : choice.solo) soloed[static_cast<size_t>(findModule(names, name))] = true;
    for (const std::string& name : choice.mute) muted[static_cast<size_t>(findModule(names, name))] = true;
    HeardSong heard{song.bytes, song.image().header(), 0};
    heard.rowFrames = kel::rowFrames(kel::kSampleRate, heard.header.tempo);
    if (!choice.empty()) silenceRoutes(heard.bytes, soloed, muted);
    return heard;
}

}  // namespace zul
