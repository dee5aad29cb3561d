// The engine as the page's JavaScript sees it: plain C functions over the
// WebAssembly memory and the composer's session library, as zul uses it.
// JavaScript writes a file's bytes into the input buffer, then builds,
// checks or opens them; render hands back a pointer to interleaved
// left/right int16 frames. A song is opened (checked, with the sounds its
// source names) and then started: the first becomes the session's song,
// each later one an edit of it that keeps the states it did not change. A
// song that fails leaves the session's song playing.
#include <emscripten/emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/credits.h"
#include "app/embedded_song.h"
#include "engine/module.h"
#include "engine/player_state.h"
#include "engine/song_check.h"
#include "tools/session/input_error.h"
#include "tools/session/sample_file.h"
#include "tools/session/session.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/song_source_parser.h"

namespace {

struct OpenSong {
    zul::SongInput input;
    std::shared_ptr<const zul::SongSamples> samples;
};

std::vector<uint8_t> gInput;
std::vector<char> gTextInput;  // a name handed in beside the input bytes
std::vector<int16_t> gOutput;
std::string gText;            // the last text handed out
std::vector<uint8_t> gBuilt;  // the image of the last source built
std::string gBuildWarnings;   // its warnings, "LINE:COLUMN: warning: message" a line each
std::map<std::string, std::vector<uint8_t>> gSounds;  // sound files by name, as sample lines name them
std::optional<OpenSong> gOpen;
std::string gOpenWarnings;
std::unique_ptr<zul::Session> gSession;
std::unique_ptr<zul::SectionStream> gStream;
// Each module's peak output since kel_module_peaks last read them, for the
// page's meters; full scale is 32760. Only while the page meters: finding
// them costs the stream a few percent of its render.
bool gMetered = false;
std::vector<float> gModulePeaks;

// Looks at every chunk the stream mixes: the peak of each module's output
// (nothing for a module muted or silent in it). Reads only.
void notePeaks(void*, kel::PlayerState& player, int32_t frames) {
    const int modules = player.header.moduleCount;
    if (gModulePeaks.size() != static_cast<size_t>(modules)) gModulePeaks.assign(modules, 0);
    for (int k = 0; k < modules; ++k) {
        const uint8_t flags = player.moduleFlags[k];
        if (flags & (kel::ModuleFlags::Muted | kel::ModuleFlags::Silent)) continue;
        const bool stereo = flags & kel::ModuleFlags::Stereo;
        const float* out = stereo ? player.stereoBuffers[k].get() : player.monoBuffers[k].get();
        // Four vectors of running peaks, which do not wait on each other,
        // then the largest of their lanes: the same peak, found several
        // times faster. pmax(p, x) is p < x ? x : p, as std::max: a NaN
        // sample never wins.
        const int32_t count = stereo ? 2 * frames : frames;
        v128_t peaks[4] = {wasm_f32x4_splat(gModulePeaks[k]), wasm_f32x4_splat(0), wasm_f32x4_splat(0),
                           wasm_f32x4_splat(0)};
        int32_t j = 0;
        for (; j + 16 <= count; j += 16)
            for (int v = 0; v < 4; ++v)
                peaks[v] = wasm_f32x4_pmax(peaks[v], wasm_f32x4_abs(wasm_v128_load(out + j + 4 * v)));
        const v128_t lanes = wasm_f32x4_pmax(wasm_f32x4_pmax(peaks[0], peaks[1]), wasm_f32x4_pmax(peaks[2], peaks[3]));
        float peak = std::max(std::max(wasm_f32x4_extract_lane(lanes, 0), wasm_f32x4_extract_lane(lanes, 1)),
                              std::max(wasm_f32x4_extract_lane(lanes, 2), wasm_f32x4_extract_lane(lanes, 3)));
        for (; j < count; ++j) peak = std::max(peak, std::abs(out[j]));
        gModulePeaks[k] = peak;
    }
}

// A song frame from the page's number: negative, NaN and fractions taken as
// whole frames from 0, and nothing past 2^53 (which a double holds exactly),
// so that the conversion is always defined.
uint64_t songFrameOf(double frame) {
    constexpr double kLargest = 9007199254740992.0;  // 2^53
    if (!(frame > 0)) return 0;
    return static_cast<uint64_t>(frame < kLargest ? frame : kLargest);
}

const char* text(std::string value) {
    gText = std::move(value);
    return gText.c_str();
}

std::string_view inputText(uint32_t size) { return {reinterpret_cast<const char*>(gInput.data()), size}; }

// A sample line's file among those given to the page, converted as zul
// built without libsndfile converts it.
std::vector<int16_t> givenSound(const std::string& name, uint64_t maxSamples) {
    const auto sound = gSounds.find(name);
    if (sound == gSounds.end())
        throw zul::InputError(name + ": no sound file of that name was given to the page; drop it on the page");
    return zul::decodeSampleFile(name, sound->second, maxSamples);
}

// Opens a song (see kel_open); "" or its problem.
const char* open(const std::string& name, std::vector<uint8_t> bytes) {
    try {
        zul::SongInput input = zul::checkedSong(name, std::move(bytes));
        auto samples = std::make_shared<const zul::SongSamples>(zul::loadSongSamples(input, {}, givenSound));
        gOpenWarnings.clear();
        for (const std::string& warning : input.warnings) gOpenWarnings += warning + "\n";
        for (const std::string& warning : zul::missingSoundWarnings(input, *samples))
            gOpenWarnings += "warning: " + warning + "\n";
        gOpen = OpenSong{std::move(input), std::move(samples)};
        return text("");
    } catch (const zul::InputError& problem) {
        return text(problem.what());
    }
}

}  // namespace

extern "C" {

// Room for `size` bytes of input; valid until the next call to it.
EMSCRIPTEN_KEEPALIVE uint8_t* kel_input(uint32_t size) {
    gInput.resize(size);
    return gInput.data();
}

// Room for a NUL-terminated name of `size` bytes, the NUL included.
EMSCRIPTEN_KEEPALIVE char* kel_text_space(uint32_t size) {
    gTextInput.assign(size, '\0');
    return gTextInput.data();
}

// Whether the first `size` input bytes read as song source rather than an image.
EMSCRIPTEN_KEEPALIVE int32_t kel_is_source(uint32_t size) { return zul::looksLikeSongSource(inputText(size)); }

// Builds the first `size` input bytes as song source into an image (see
// kel_built and kel_build_warnings), checked as zul build checks it. "" on
// success, else the first problem as "LINE:COLUMN: message".
EMSCRIPTEN_KEEPALIVE const char* kel_build(uint32_t size) {
    zul::BuiltSong built = zul::buildSongSource(inputText(size));
    gBuilt = std::move(built.image);
    gBuildWarnings.clear();
    for (const zul::SourceError& warning : built.warnings)
        gBuildWarnings += std::to_string(warning.at.line) + ":" + std::to_string(warning.at.column) + ": warning: " +
                          warning.message + "\n";
    return text(built.error ? std::to_string(built.error->at.line) + ":" + std::to_string(built.error->at.column) + ": " +
                                  built.error->message
                            : std::string());
}

EMSCRIPTEN_KEEPALIVE const char* kel_build_warnings() { return gBuildWarnings.c_str(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* kel_built() { return gBuilt.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t kel_built_size() { return static_cast<uint32_t>(gBuilt.size()); }

// The first problem of the first `size` input bytes as an image, or "".
EMSCRIPTEN_KEEPALIVE const char* kel_check(uint32_t size) {
    return text(kel::checkSong(kel::SongImage{gInput.data(), size}).text);
}

// Keeps the first `size` input bytes as the sound file `name`, for the
// sample lines that name it.
EMSCRIPTEN_KEEPALIVE void kel_sound(uint32_t size, const char* name) {
    gSounds[name] = std::vector<uint8_t>(gInput.begin(), gInput.begin() + size);
}

EMSCRIPTEN_KEEPALIVE void kel_forget_sounds() { gSounds.clear(); }

// Opens the first `size` input bytes, an image or song source named `name`
// in messages, with the sounds its sample lines name: "" (see
// kel_open_warnings and kel_start) or its problem, as zul says it.
EMSCRIPTEN_KEEPALIVE const char* kel_open(uint32_t size, const char* name) {
    return open(name, std::vector<uint8_t>(gInput.begin(), gInput.begin() + size));
}

EMSCRIPTEN_KEEPALIVE void kel_open_embedded() {
    open("embedded song", std::vector<uint8_t>(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize));
}

// The opened song's warnings, a line each: its source's, and each key a
// Sampler plays without a sound.
EMSCRIPTEN_KEEPALIVE const char* kel_open_warnings() { return gOpenWarnings.c_str(); }

// The opened song becomes the session's: the first one, or an edit of the
// song before. Returns the first order position whose state the edit
// changes (the states before it are kept), or -1 for a first song. Streams
// made before it play the song before.
EMSCRIPTEN_KEEPALIVE int32_t kel_start() {
    if (!gOpen) return -1;
    OpenSong song = std::move(*gOpen);
    gOpen.reset();
    if (!gSession) {
        zul::ChosenModules chosen = zul::chooseModules(song.input.moduleNames, {});
        gSession = std::make_unique<zul::Session>(std::move(song.input), std::move(song.samples), std::move(chosen));
        return -1;
    }
    zul::ChosenModules chosen = zul::chooseByName(gSession->chosen(), gSession->input().moduleNames, song.input.moduleNames);
    return static_cast<int32_t>(gSession->reload(std::move(song.input), std::move(song.samples), std::move(chosen)));
}

// Plays the song's section from song frame `from` to `to` (0: the loop's
// end and on through the loops), `passes` times (0: without end), starting
// at song frame `at` (in the section), reached from the nearest saved state.
EMSCRIPTEN_KEEPALIVE void kel_play(double from, double to, uint32_t passes, double at) {
    if (!gSession) return;
    const bool endless = to <= 0;
    const zul::SongSection section{songFrameOf(from), endless ? zul::kEndless : songFrameOf(to)};
    gStream = gSession->stream(section, endless ? 1 : passes, songFrameOf(at));
    if (gMetered) gStream->player().chunkMixed = notePeaks;
}

// Whether the streams note each module's peaks, from the next render on.
EMSCRIPTEN_KEEPALIVE void kel_meter(int32_t on) {
    gMetered = on != 0;
    if (gStream) gStream->player().chunkMixed = gMetered ? notePeaks : nullptr;
    if (!gMetered) gModulePeaks.clear();
}

// The peak of each module's output since the last call, one float per
// module (full scale 32760), then starts them over; null before a stream,
// or while the page does not meter.
EMSCRIPTEN_KEEPALIVE const float* kel_module_peaks() {
    if (gModulePeaks.empty()) return nullptr;
    static std::vector<float> taken;
    taken = gModulePeaks;
    std::fill(gModulePeaks.begin(), gModulePeaks.end(), 0.0f);
    return taken.data();
}

// How many floats kel_module_peaks gives: the modules of the stream's song.
EMSCRIPTEN_KEEPALIVE int32_t kel_module_peak_count() { return static_cast<int32_t>(gModulePeaks.size()); }

// Checks an image and, if it is valid, starts it from its beginning.
EMSCRIPTEN_KEEPALIVE const char* kel_load(uint32_t size) {
    const std::string problem = kel_check(size);
    if (!problem.empty()) return text(problem);
    kel_open(size, "song");
    gSession.reset();
    kel_start();
    kel_play(0, 0, 1, 0);
    return text("");
}

EMSCRIPTEN_KEEPALIVE void kel_load_embedded() {
    kel_open_embedded();
    gSession.reset();
    kel_start();
    kel_play(0, 0, 1, 0);
}

// Renders the next `frames` frames (silence past a section's last pass);
// the result holds 2 * frames samples.
EMSCRIPTEN_KEEPALIVE const int16_t* kel_render(uint32_t frames) {
    gOutput.assign(size_t{2} * frames, 0);
    if (gStream) gStream->render(gOutput.data(), frames);
    return gOutput.data();
}

// The song frame of the next frame rendered (exact below 2^53).
EMSCRIPTEN_KEEPALIVE double kel_frame() { return gStream ? static_cast<double>(gStream->songFrame()) : 0; }

// Saves states ahead for up to `frames` frames of rendering; 0 when there is
// nothing left to save.
EMSCRIPTEN_KEEPALIVE int32_t kel_fill(uint32_t frames) { return gSession && gSession->fillStep(frames); }

// Hears the modules as the first moduleCount input bytes say (bit 0 solo,
// bit 1 mute), for the streams made from now on.
EMSCRIPTEN_KEEPALIVE void kel_choose(uint32_t size) {
    if (!gSession) return;
    const size_t modules = gSession->input().moduleNames.size();
    zul::ChosenModules chosen{std::vector<bool>(modules), std::vector<bool>(modules)};
    for (size_t k = 0; k < modules && k < size; ++k) {
        chosen.soloed[k] = gInput[k] & 1;
        chosen.muted[k] = gInput[k] & 2;
    }
    gSession->choose(std::move(chosen));
}

// Whether the song as heard now has a state saved at the start of the order
// position where song frame `frame` lies, so that a stream reaches it at once.
// A song without positions (an empty one, while it is being written) has
// nothing to reach.
EMSCRIPTEN_KEEPALIVE int32_t kel_saved(double frame) {
    if (!gSession) return 0;
    const zul::SnapshotCache& cache = *gSession->cache();
    const zul::HeardSong& heard = gSession->heard();
    if (heard.header.orderLength == 0) return 1;
    const uint64_t positionFrames = uint64_t{kel::kPatternRows} * static_cast<uint64_t>(heard.rowFrames);
    const uint64_t position = songFrameOf(frame) / positionFrames % heard.header.orderLength;
    return cache.has(cache.pointOf(static_cast<uint32_t>(position)));
}

EMSCRIPTEN_KEEPALIVE int32_t kel_row_frames() { return gSession ? gSession->heard().rowFrames : 0; }
EMSCRIPTEN_KEEPALIVE int32_t kel_order_length() { return gSession ? gSession->heard().header.orderLength : 0; }

EMSCRIPTEN_KEEPALIVE const char* kel_credits_caption() { return kel::kCreditsCaption; }
EMSCRIPTEN_KEEPALIVE const char* kel_credits_body() { return kel::kCreditsBody; }

}  // extern "C"
