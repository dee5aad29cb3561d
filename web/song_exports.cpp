// The song's structure as the page's views draw it: one JSON text with its
// timing, its modules (name, type, the line that declares them), its routes
// (gain and pan as the image holds them), its tracks with their order
// entries, and the patterns' names and lines. Lines are 0 for an image,
// which has no source.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/embedded_song.h"
#include "engine/module.h"
#include "tools/session/input_error.h"
#include "tools/session/song_input.h"
#include "tools/song_format/song_source_parser.h"

namespace {

std::vector<uint8_t> gSongInput;
std::string gSongJson;

void appendQuoted(std::string& out, const std::string& value) {
    out += '"';
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string structureJson(const zul::SongInput& song, const zul::SongSource* source) {
    const kel::SongImage image = song.image();
    const kel::SongHeader header = image.header();
    const kel::ModuleCatalog& catalog = kel::standardCatalog();
    std::string out = "{\"tempo\":" + std::to_string(header.tempo) +
                      ",\"orderLength\":" + std::to_string(header.orderLength) + ",\"modules\":[";
    for (int k = 0; k < header.moduleCount; ++k) {
        const kel::ModuleRecord record = image.module(k);
        const kel::ModuleKind* kind = catalog.kind(record.type);
        out += k ? ",{\"name\":" : "{\"name\":";
        appendQuoted(out, song.moduleNames[k]);
        out += ",\"type\":";
        appendQuoted(out, kind ? kind->name : "?");
        out += ",\"line\":" + std::to_string(source ? source->modules[k].at.line : 0) + ",\"patterns\":[";
        for (int p = 0; p < record.patternCount; ++p) {
            const bool named = static_cast<size_t>(k) < song.patternNames.size() && static_cast<size_t>(p) < song.patternNames[k].size();
            out += p ? ",{\"name\":" : "{\"name\":";
            appendQuoted(out, named ? song.patternNames[k][p] : "");
            out += ",\"line\":" + std::to_string(source ? source->modules[k].patterns[p].at.line : 0) + "}";
        }
        out += "]}";
    }
    out += "],\"routes\":[";
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        out += r ? "," : "";
        // Modules 0-based here; -1 is the master mix.
        out += "{\"source\":" + std::to_string(route.source - 1) + ",\"destination\":" +
               std::to_string(static_cast<int>(route.destination) - 1) + ",\"gain\":" + std::to_string(route.gain) +
               ",\"pan\":" + std::to_string(route.pan) + ",\"line\":" +
               std::to_string(source ? source->routes[r].at.line : 0) + "}";
    }
    out += "],\"tracks\":[";
    for (int t = 0; t < header.trackCount; ++t) {
        out += t ? ",{\"name\":" : "{\"name\":";
        appendQuoted(out, song.trackNames[t]);
        out += ",\"module\":" + std::to_string(image.trackModule(t) - 1) +
               ",\"line\":" + std::to_string(source ? source->tracks[t].at.line : 0) + ",\"order\":[";
        for (int p = 0; p < header.orderLength; ++p) out += (p ? "," : "") + std::to_string(image.orderEntry(t, p));
        out += "]}";
    }
    return out + "]}";
}

}  // namespace

extern "C" {

// Room for `size` bytes of a song (image or source) for kel_song_structure.
EMSCRIPTEN_KEEPALIVE uint8_t* kel_song_input(uint32_t size) {
    gSongInput.resize(size);
    return gSongInput.data();
}

// The embedded song's image as the song input.
EMSCRIPTEN_KEEPALIVE void kel_song_input_embedded() {
    gSongInput.assign(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize);
}

// The structure of the song in the song input, as JSON (see above), or
// {"problem": "..."} for a song that does not open.
EMSCRIPTEN_KEEPALIVE const char* kel_song_structure() {
    try {
        zul::SongInput song = zul::checkedSong("song", gSongInput);
        const std::string_view text(reinterpret_cast<const char*>(gSongInput.data()), gSongInput.size());
        if (zul::looksLikeSongSource(text)) {
            const auto parsed = zul::parseSongSource(text);
            if (const auto* source = std::get_if<zul::SongSource>(&parsed)) {
                gSongJson = structureJson(song, source);
                return gSongJson.c_str();
            }
        }
        gSongJson = structureJson(song, nullptr);
    } catch (const zul::InputError& problem) {
        gSongJson = "{\"problem\":";
        appendQuoted(gSongJson, problem.what());
        gSongJson += "}";
    }
    return gSongJson.c_str();
}

}  // extern "C"
