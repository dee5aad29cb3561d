// The engine as the page's JavaScript sees it: plain C functions over the
// WebAssembly memory. JavaScript writes a file's bytes into the input buffer,
// then checks or loads them; render hands back a pointer to interleaved
// left/right int16 frames. One song is loaded at a time; a file that fails
// the check leaves the loaded song playing. Song source is built into an
// image first, as zul builds it.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/credits.h"
#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/song_source_parser.h"

namespace {

struct LoadedSong {
    std::vector<uint8_t> bytes;
    std::unique_ptr<kel::OfflineRender> renderer;
    uint64_t frame = 0;  // frames rendered since the song started
};

LoadedSong gSong;
std::vector<uint8_t> gInput;
std::vector<int16_t> gOutput;
std::string gProblem;
std::vector<uint8_t> gBuilt;  // the image of the last source built
std::string gWarnings;        // its warnings, "LINE:COLUMN: warning: message" a line each

kel::SongImage inputImage(uint32_t size) { return kel::SongImage{gInput.data(), size}; }

void restartSong() {
    gSong.renderer.reset();
    gSong.renderer = std::make_unique<kel::OfflineRender>(kel::SongImage{gSong.bytes.data(), gSong.bytes.size()});
    gSong.frame = 0;
}

void startSong(std::vector<uint8_t> bytes) {
    gSong.renderer.reset();
    gSong.bytes = std::move(bytes);
    restartSong();
}

}  // namespace

extern "C" {

// Room for `size` bytes of input; valid until the next call to it.
EMSCRIPTEN_KEEPALIVE uint8_t* kel_input(uint32_t size) {
    gInput.resize(size);
    return gInput.data();
}

// Whether the first `size` input bytes read as song source rather than an image.
EMSCRIPTEN_KEEPALIVE int32_t kel_is_source(uint32_t size) {
    return zul::looksLikeSongSource(std::string_view(reinterpret_cast<const char*>(gInput.data()), size));
}

// Builds the first `size` input bytes as song source into an image (see
// kel_built and kel_build_warnings), checked as zul build checks it. "" on
// success, else the first problem as "LINE:COLUMN: message".
EMSCRIPTEN_KEEPALIVE const char* kel_build(uint32_t size) {
    zul::BuiltSong built = zul::buildSongSource(std::string_view(reinterpret_cast<const char*>(gInput.data()), size));
    gBuilt = std::move(built.image);
    const auto placed = [](const zul::SourceError& e) {
        return std::to_string(e.at.line) + ":" + std::to_string(e.at.column) + ": " + e.message;
    };
    gProblem = built.error ? placed(*built.error) : std::string();
    gWarnings.clear();
    for (const zul::SourceError& warning : built.warnings) gWarnings += placed({warning.at, "warning: " + warning.message}) + "\n";
    return gProblem.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* kel_build_warnings() { return gWarnings.c_str(); }

EMSCRIPTEN_KEEPALIVE const uint8_t* kel_built() { return gBuilt.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t kel_built_size() { return static_cast<uint32_t>(gBuilt.size()); }

// The first problem of the first `size` input bytes as an image, or "".
EMSCRIPTEN_KEEPALIVE const char* kel_check(uint32_t size) {
    gProblem = kel::checkSong(inputImage(size)).text;
    return gProblem.c_str();
}

// Checks the input and, if it is valid, starts it from its beginning.
EMSCRIPTEN_KEEPALIVE const char* kel_load(uint32_t size) {
    kel_check(size);
    if (gProblem.empty()) startSong(std::vector<uint8_t>(gInput.begin(), gInput.begin() + size));
    return gProblem.c_str();
}

EMSCRIPTEN_KEEPALIVE void kel_load_embedded() {
    startSong(std::vector<uint8_t>(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize));
}

// Back to the start of the loaded song.
EMSCRIPTEN_KEEPALIVE void kel_rewind() {
    if (gSong.renderer) restartSong();
}

// Renders the next `frames` frames; the result holds 2 * frames samples.
EMSCRIPTEN_KEEPALIVE const int16_t* kel_render(uint32_t frames) {
    gOutput.resize(size_t{2} * frames);
    if (gSong.renderer) gSong.renderer->render(gOutput.data(), frames);
    gSong.frame += frames;
    return gOutput.data();
}

// Frames rendered since the song started (exact below 2^53).
EMSCRIPTEN_KEEPALIVE double kel_frame() { return static_cast<double>(gSong.frame); }

EMSCRIPTEN_KEEPALIVE int32_t kel_row_frames() { return gSong.renderer ? gSong.renderer->player().RowFrames : 0; }

EMSCRIPTEN_KEEPALIVE int32_t kel_order_length() {
    return gSong.renderer ? gSong.renderer->player().header.orderLength : 0;
}

EMSCRIPTEN_KEEPALIVE const char* kel_credits_caption() { return kel::kCreditsCaption; }
EMSCRIPTEN_KEEPALIVE const char* kel_credits_body() { return kel::kCreditsBody; }

}  // extern "C"
