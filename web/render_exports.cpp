// A whole song rendered as zul render renders it, for the page's downloads:
// one loop from the start, in pieces the caller asks for (so that it can show
// progress), with the stems zul render --stems writes, the clipped samples it
// counts and a level per order position. It keeps its own song and sounds,
// apart from the session the page plays, so that a worker can own it.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/song_image.h"
#include "tools/session/input_error.h"
#include "tools/session/module_choice.h"
#include "tools/session/render_stats.h"
#include "tools/session/sample_file.h"
#include "tools/session/section_stream.h"
#include "tools/session/song_input.h"
#include "tools/session/song_samples.h"
#include "tools/session/stem_recorder.h"

namespace {

// zul render's piece: a piece never crosses a pass's end, where stems go back.
constexpr uint64_t kPieceFrames = 16384;

struct SongRender {
    zul::HeardSong heard;
    std::vector<zul::Stem> stems;
    std::unique_ptr<zul::SectionStream> stream;
    uint64_t frames = 0;  // one loop
    uint64_t done = 0;
    zul::RenderStats stats;
    std::vector<uint64_t> positionSquares;  // per order position, its samples' squares summed
    std::vector<float> levels;
    std::vector<int16_t> output;
    std::vector<std::vector<int16_t>> stemOutput;
};

std::vector<uint8_t> gInput;
std::map<std::string, std::vector<uint8_t>> gSounds;
std::unique_ptr<SongRender> gRender;
std::string gText;
std::string gWarnings;

const char* text(std::string value) {
    gText = std::move(value);
    return gText.c_str();
}

std::string inputText(uint32_t from, uint32_t size) {
    return std::string(reinterpret_cast<const char*>(gInput.data()) + from, size);
}

std::vector<int16_t> givenSound(const std::string& name, uint64_t maxSamples) {
    const auto sound = gSounds.find(name);
    if (sound == gSounds.end())
        throw zul::InputError(name + ": no sound file of that name was given to the page; drop it on the page");
    return zul::decodeSampleFile(name, sound->second, maxSamples);
}

void open(const std::string& name, std::vector<uint8_t> bytes, const std::vector<uint8_t>& chosenBytes, bool stems) {
    zul::SongInput input = zul::checkedSong(name, std::move(bytes));
    auto samples = std::make_shared<const zul::SongSamples>(zul::loadSongSamples(input, {}, givenSound));
    gWarnings.clear();
    for (const std::string& warning : input.warnings) gWarnings += warning + "\n";
    for (const std::string& warning : zul::missingSoundWarnings(input, *samples)) gWarnings += "warning: " + warning + "\n";

    const size_t modules = input.moduleNames.size();
    zul::ChosenModules chosen{std::vector<bool>(modules), std::vector<bool>(modules)};
    for (size_t k = 0; k < modules && k < chosenBytes.size(); ++k) {
        chosen.soloed[k] = chosenBytes[k] & 1;
        chosen.muted[k] = chosenBytes[k] & 2;
    }
    auto render = std::make_unique<SongRender>();
    render->heard = zul::heardSong(input, chosen);
    const kel::SongHeader& header = render->heard.header;
    const uint64_t positionFrames = uint64_t{kel::kPatternRows} * static_cast<uint64_t>(render->heard.rowFrames);
    render->frames = uint64_t{header.orderLength} * positionFrames;
    render->positionSquares.assign(header.orderLength, 0);
    if (stems) render->stems = zul::masterStems(render->heard.image(), input.moduleNames);
    const zul::SongSection section{0, zul::kEndless};
    const zul::SongCursor::Prepare prepare = [&](kel::OfflineRender& renderer) -> std::shared_ptr<void> {
        zul::attachSongSamples(renderer.player(), *samples);
        if (render->stems.empty()) return nullptr;
        return std::make_shared<zul::StemRecorder>(renderer, render->stems, section.from);
    };
    render->stream = std::make_unique<zul::SectionStream>(render->heard.bytes, section, 1, 1, prepare);
    gRender = std::move(render);
}

// The level of the samples whose squares sum to `squares`, as zul render
// gives its RMS.
float dbfs(uint64_t squares, uint64_t samples) {
    return static_cast<float>(zul::RenderStats::dbfs(samples ? std::sqrt(static_cast<double>(squares) / static_cast<double>(samples)) : 0));
}

}  // namespace

extern "C" {

// Room for `size` bytes of input; valid until the next call to it.
EMSCRIPTEN_KEEPALIVE uint8_t* kel_render_input(uint32_t size) {
    gInput.resize(size);
    return gInput.data();
}

// Keeps the first `size` input bytes as the sound file named by the
// `nameSize` bytes after them.
EMSCRIPTEN_KEEPALIVE void kel_render_sound(uint32_t size, uint32_t nameSize) {
    gSounds[inputText(size, nameSize)] = std::vector<uint8_t>(gInput.begin(), gInput.begin() + size);
}

// Opens a song to render: the input holds its bytes (`size`, an image or
// song source), its name for messages (`nameSize`) and one byte per module
// as the page's choice of modules gives them (`chosenSize`; bit 0 solo, bit
// 1 mute). With `stems`, records one stem per route into the master mix.
// "" or the song's problem, as zul says it.
EMSCRIPTEN_KEEPALIVE const char* kel_render_open(uint32_t size, uint32_t nameSize, uint32_t chosenSize, int32_t stems) {
    gRender.reset();
    try {
        const std::vector<uint8_t> chosen(gInput.begin() + size + nameSize, gInput.begin() + size + nameSize + chosenSize);
        open(inputText(size, nameSize), std::vector<uint8_t>(gInput.begin(), gInput.begin() + size), chosen, stems != 0);
        return text("");
    } catch (const zul::InputError& problem) {
        return text(problem.what());
    }
}

// The opened song's warnings, a line each, as zul render prints them.
EMSCRIPTEN_KEEPALIVE const char* kel_render_warnings() { return gWarnings.c_str(); }

// The frames of the whole render: one loop of the song.
EMSCRIPTEN_KEEPALIVE double kel_render_length() { return gRender ? static_cast<double>(gRender->frames) : 0; }

EMSCRIPTEN_KEEPALIVE int32_t kel_render_stem_count() { return gRender ? static_cast<int32_t>(gRender->stems.size()) : 0; }

// "03-lead": the stem's file name without .wav, as zul render --stems names it.
EMSCRIPTEN_KEEPALIVE const char* kel_render_stem_name(int32_t stem) { return text(gRender->stems[stem].name); }

// Renders the next piece of at most zul render's piece size and returns its
// frames (0 at the end): kel_render_output and kel_render_stem_output hold
// them until the next piece.
EMSCRIPTEN_KEEPALIVE uint32_t kel_render_next() {
    if (!gRender) return 0;
    SongRender& r = *gRender;
    uint64_t count = std::min(kPieceFrames, r.frames - r.done);
    if (count == 0) return 0;
    r.output.resize(2 * kPieceFrames);
    if (!r.stems.empty()) {
        r.stream->render(r.output.data(), 0);
        count = std::min(count, r.stream->framesLeftInPass());
    }
    const uint64_t songFrame = r.stream->songFrame();
    r.stream->render(r.output.data(), count);
    r.stats.add(r.output.data(), 2 * count);
    const uint64_t positionFrames = uint64_t{kel::kPatternRows} * static_cast<uint64_t>(r.heard.rowFrames);
    for (uint64_t i = 0; i < count; ++i) {
        const int left = r.output[2 * i], right = r.output[2 * i + 1];
        r.positionSquares[(songFrame + i) / positionFrames] += static_cast<uint64_t>(left * left) + static_cast<uint64_t>(right * right);
    }
    if (!r.stems.empty())
        static_cast<zul::StemRecorder*>(r.stream->attachment())->take(songFrame, count, r.stemOutput);
    r.done += count;
    return static_cast<uint32_t>(count);
}

EMSCRIPTEN_KEEPALIVE const int16_t* kel_render_output() { return gRender->output.data(); }
EMSCRIPTEN_KEEPALIVE const int16_t* kel_render_stem_output(int32_t stem) { return gRender->stemOutput[stem].data(); }

// RMS in dBFS per order position, over the frames rendered (float, one per
// position); kel_render_positions of them.
EMSCRIPTEN_KEEPALIVE const float* kel_render_levels() {
    SongRender& r = *gRender;
    const uint64_t positionFrames = uint64_t{kel::kPatternRows} * static_cast<uint64_t>(r.heard.rowFrames);
    r.levels.clear();
    for (uint64_t squares : r.positionSquares) r.levels.push_back(dbfs(squares, 2 * positionFrames));
    return r.levels.data();
}

EMSCRIPTEN_KEEPALIVE int32_t kel_render_positions() { return gRender ? static_cast<int32_t>(gRender->positionSquares.size()) : 0; }

// Samples at the +-32760 clamp so far, as zul render counts them.
EMSCRIPTEN_KEEPALIVE double kel_render_clipped() { return gRender ? static_cast<double>(gRender->stats.clipped) : 0; }

// The song row (position * 16 + row) of the first of them, -1 for none.
EMSCRIPTEN_KEEPALIVE double kel_render_first_clipped_row() {
    if (!gRender || gRender->stats.clipped == 0) return -1;
    return static_cast<double>(gRender->stats.firstClipped / 2 / static_cast<uint64_t>(gRender->heard.rowFrames));
}

// Forgets the song and its sounds.
EMSCRIPTEN_KEEPALIVE void kel_render_close() {
    gRender.reset();
    gSounds.clear();
}

}  // extern "C"
