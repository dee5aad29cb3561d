/*
 * Renders a song, or a section of it, to a WAV or raw file, with one more WAV per stem if a folder
 * is given. The command line fills one options object, and the callback passes it to the render
 * function. That settles threads, length, format and output names and refuses what cannot work
 * before it creates the outputs. A loop then pulls pieces from one stream and gives the same
 * frames to the statistics, the main output and, through the recorder attached to the renderer,
 * the stems. Outputs are finished before clipping is reported, so a failure for clipping still
 * leaves complete files.
 */
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/offline_render.h"
#include "tools/zul/commands.h"
#include "tools/zul/input_file.h"
#include "tools/session/module_choice.h"
#include "tools/zul/pcm_output.h"
#include "tools/zul/render_length.h"
#include "tools/session/render_stats.h"
#include "tools/zul/sample_option.h"
#include "tools/session/section_stream.h"
#include "tools/zul/song_files.h"
#include "tools/session/song_input.h"
#include "tools/session/song_samples.h"
#include "tools/session/stem_recorder.h"
#include "tools/zul/stop_signals.h"
#include "tools/session/input_error.h"

namespace zul {

namespace {

// Filled by CLI11 before the callback runs; runRender then lowers threads and fills in output
// where needed.
struct RenderOptions {
    std::string song;
    std::string output;
    std::string frames, seconds, loops;  // checked by renderFrames
    std::string format;
    bool force = false;
    bool quiet = false;
    // The default is also the most that runRender lets through.
    int threads = kel::hardwareThreads();
    std::vector<std::string> samples;  // KEY=FILE
    SectionBounds section;
    ModuleChoice choice;
    std::string stems;  // folder, empty for none
    bool failOnClip = false;
};

// 81.37 seconds become 1:21.37.
std::string timeText(double seconds) {
    const long whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%05.2f", whole / 60, seconds - 60.0 * static_cast<double>(whole / 60));
    return text;
}

// The name loses its folders, so the output goes to the current folder: songs/tune.ksong gives
// tune.wav. A dot in first place is not taken for an extension, so .tune gives .tune.wav.
std::string defaultOutputName(const RenderOptions& options) {
    if (options.song.empty()) return "kelvatry.wav";
    std::string base = options.song;
    const size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base + (options.format == "raw" ? ".raw" : ".wav");
}

// An explicit --format wins over the extension. The extension is compared by exact case, and an
// empty output or any other ending gives WAV.
PcmFormat chooseFormat(const RenderOptions& options) {
    if (options.format == "raw") return PcmFormat::Raw;
    if (options.format == "wav") return PcmFormat::Wav;
    const std::string& out = options.output;
    if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".raw") == 0) return PcmFormat::Raw;
    return PcmFormat::Wav;
}

// The song frame that output frame `frame` comes from.
uint64_t songFrameOf(const SongSection& section, uint64_t frame, const HeardSong& song) {
    const uint64_t loop = uint64_t{song.header.orderLength} * kel::kPatternRows * static_cast<uint64_t>(song.rowFrames);
    // A bounded section repeats, so the frame is first reduced to its place in one pass: with a
    // section from 1000 that is 500 frames long, output frame 1200 is song frame 1000 + 200. An
    // endless section runs straight on.
    const uint64_t inSong = section.from + (section.to == kEndless ? frame : frame % section.frames());
    // An endless section can run past the end of the song, so the frame is brought back into one
    // loop.
    return loop == 0 ? inSong : inSong % loop;
}

// "12 samples clipped, the first at position 3, row 5 (0:21.37 into the song)".
std::string clippingText(const RenderStats& stats, uint64_t songFrame, int32_t rowFrames) {
    // Rows are counted through the whole song first, then split: with 16 rows a pattern, row 53 is
    // position 3, row 5.
    const uint64_t row = songFrame / static_cast<uint64_t>(rowFrames);
    return std::to_string(stats.clipped) + (stats.clipped == 1 ? " sample" : " samples") +
           " clipped, the first at position " + std::to_string(row / kel::kPatternRows) + ", row " +
           std::to_string(row % kel::kPatternRows) + " (" + timeText(static_cast<double>(songFrame) / 44100.0) +
           " into the song)";
}

// The bar, the share done and, from the pace so far, the time left.
void drawProgress(uint64_t done, uint64_t total, double elapsedSeconds) {
    const int width = 40;
    // 3 of 4 frames done fill 30 of the 40 places; a total of 0 counts as finished instead of
    // dividing by it.
    const int filled = total ? static_cast<int>(width * done / total) : width;
    char left[32] = "";
    // Without a finished frame there is no pace to divide by, and at the end no time is left to
    // show.
    if (done > 0 && done < total) {
        // 10 seconds spent on the first quarter foretell 30 more.
        const long seconds = std::lround(elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done));
        std::snprintf(left, sizeof left, "  %ld:%02ld left", seconds / 60, seconds % 60);
    }
    // The return to the line's start overwrites the last bar, and the padding to 12 places covers
    // a longer time left from before.
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%%-12s", filled, "########################################", width - filled, "",
                 total ? static_cast<int>(100 * done / total) : 100, left);
    std::fflush(stderr);
}

// The order matters: the checks that can refuse the job come before the outputs are created and
// before any long rendering.
void runRender(RenderOptions& options, CLI::App* render) {
    if (options.song == kStandardInput && options.output.empty())
        throw InputError("the song comes from standard input: name the output with -o FILE (- for standard output)");
    // More threads than the machine runs at once only take turns on its cores.
    if (options.threads > kel::hardwareThreads()) {
        if (!options.quiet)
            std::fprintf(stderr, "--threads %d: this machine runs %d threads at once, so %d render\n",
                         options.threads, kel::hardwareThreads(), kel::hardwareThreads());
        options.threads = kel::hardwareThreads();
    }
    const SongInput song = readCheckedSong(options.song);
    // Warnings say the song will not sound as written: --quiet keeps them.
    printSourceWarnings(song);
    const SongSamples samples = readSongSamples(song, options.samples);
    reportSongSamples(song, samples, !options.samples.empty());
    const HeardSong heard = heardSong(song, options.choice);
    const kel::SongImage view = heard.image();
    const kel::SongHeader& header = heard.header;
    const int32_t rowFrames = heard.rowFrames;

    // count tells an option that was given from one left out, so a length stays unset unless asked
    // for.
    RenderLength length;
    if (render->count("--frames")) length.frames = options.frames;
    if (render->count("--seconds")) length.seconds = options.seconds;
    if (render->count("--loops")) length.loops = options.loops;
    // Without --from or --to the song plays from its start for the length
    // asked, through its loops; with them, --loops repeats the section.
    SongSection section{0, kEndless};
    // passes stays 1 for an endless section, whose end is set by the number of frames alone.
    uint64_t frames = 0, passes = 1;
    if (options.section.from.empty() && options.section.to.empty()) {
        frames = renderFrames(length, uint64_t{header.orderLength} * kel::kPatternRows * static_cast<uint64_t>(rowFrames));
    } else {
        // Here the section takes the place of the song's loop as the unit that --loops multiplies.
        section = songSection(options.section, header, rowFrames);
        frames = renderFrames(length, section.frames());
        // A length in frames or seconds may outlast the section, so its end is opened and the song
        // plays on. Otherwise frames is a multiple of the section: two loops of 1000 frames give
        // 2000 / 1000 = 2 passes.
        if (length.frames || length.seconds)
            section.to = kEndless;
        else
            passes = frames / section.frames();
    }

    const PcmFormat format = chooseFormat(options);
    // The limit is checked before rendering starts; raw output has no such limit here.
    if (format == PcmFormat::Wav && frames > kMaxWavFrames)
        throw InputError(std::to_string(frames) + " frames are more than a WAV file can hold (" +
                         std::to_string(kMaxWavFrames) + "); write --format raw instead");
    // Filled in before the checks below, which need the real name to compare with the terminal and
    // the stem files.
    if (options.output.empty()) options.output = defaultOutputName(options);
    // Skipped when --format is given, so any file name goes with an explicit format.
    if (options.format.empty())
        refuseSoundExtension("zul render", options.output, {".wav", ".raw"},
                             "writes WAV (.wav) or bare 16-bit stereo frames (.raw, or any name with --format raw)");
    refuseTerminal("zul render", options.output, format == PcmFormat::Wav ? "WAV" : "raw sound");
    // Without a folder the list is empty, and the stem steps further down test for that.
    const std::vector<Stem> stems = options.stems.empty() ? std::vector<Stem>{} : masterStems(view, song.moduleNames);
    std::vector<std::string> stemPaths;
    for (const Stem& stem : stems) {
        stemPaths.push_back((std::filesystem::path(options.stems) / (stem.name + ".wav")).string());
        // The stem, written last, would take the mix's place.
        if (sameOutput(options.output, stemPaths.back()))
            throw InputError((options.output == "-" ? std::string("standard output") : options.output) +
                             " is also the file of stem " + stem.name + "; give another output or stems folder");
    }

    // The stream runs this on its renderer and keeps the result as its attachment. The captures
    // are references, so samples, stems and section have to outlive the stream.
    const SongCursor::Prepare prepare = [&](kel::OfflineRender& renderer) -> std::shared_ptr<void> {
        attachSongSamples(renderer.player(), samples);
        if (options.stems.empty()) return nullptr;
        return std::make_shared<StemRecorder>(renderer, stems, section.from);
    };
    // The stream gets the section as adjusted above, with its end opened where a length was asked
    // for.
    SectionStream stream(heard.bytes, section, passes, options.threads, prepare);

    // Declared before the outputs, so it is in force when they are created and outlives them when
    // the function is left.
    const StopSignals stop;  // from here on, the output is left in order
    PcmOutput output(options.output, format, frames, options.force, options.song);
    std::vector<std::unique_ptr<PcmOutput>> stemFiles;
    // The folder, with any missing parents, has to exist before the stem files are made in it.
    if (!stems.empty()) std::filesystem::create_directories(options.stems);
    for (const std::string& path : stemPaths)
        stemFiles.push_back(std::make_unique<PcmOutput>(path, PcmFormat::Wav, frames, options.force, options.song));

    // The bar redraws one line, which works only on a terminal.
    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    const auto started = std::chrono::steady_clock::now();
    RenderStats stats;
    // Room for the largest piece: 16384 frames of two samples each.
    std::vector<int16_t> buffer(2 * 16384);
    std::vector<std::vector<int16_t>> stemFrames;
    // The last piece is shorter where needed: 40000 frames go as 16384, 16384 and 7232.
    for (uint64_t done = 0; done < frames;) {
        // Checked once a piece, so a stop request waits for the current piece at most. Throwing
        // here leaves the function before finish is called on any output.
        if (stop.requested()) {
            if (progress) std::fprintf(stderr, "\n");
            throw InputError("interrupted after " + std::to_string(done) + " frames; " +
                             (output.file().direct() ? output.file().name() + " ends there, unfinished"
                                                     : options.output + " was not written"));
        }
        // With stems, a piece never crosses the end of a pass, where the
        // recorder goes back to the section's start with the renderer.
        uint64_t count = std::min<uint64_t>(16384, frames - done);
        // No frames are asked for, so nothing is added to the output. The call has to stay ahead
        // of framesLeftInPass and songFrame, which describe the piece about to be rendered.
        if (!stems.empty()) stream.render(buffer.data(), 0);
        if (!stems.empty()) count = std::min(count, stream.framesLeftInPass());
        // Read before rendering, which moves the stream on; the recorder needs the frame at which
        // the piece starts.
        const uint64_t songFrame = stream.songFrame();
        stream.render(buffer.data(), count);
        // Counts samples, not frames, so two for each stereo frame; firstClipped is a sample index
        // for the same reason.
        stats.add(buffer.data(), 2 * count);
        output.write(buffer.data(), count);
        if (!stems.empty()) {
            // The cast holds because prepare attaches a StemRecorder whenever a stems folder is
            // given. take leaves one buffer per stem in stemFrames, in the order of stems and so
            // of stemFiles.
            static_cast<StemRecorder*>(stream.attachment())->take(songFrame, count, stemFrames);
            for (size_t i = 0; i < stems.size(); ++i) stemFiles[i]->write(stemFrames[i].data(), count);
        }
        done += count;
        // With full pieces the bar is drawn on every sixteenth, or each 262144 frames, and again
        // at the end so that it closes at 100%.
        if (progress && (done == frames || (done / 16384) % 16 == 0))
            drawProgress(done, frames, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    output.finish();
    for (const auto& file : stemFiles) file->finish();
    // The bar takes up at most 59 columns, so 60 spaces wipe it before the summary.
    if (progress) std::fprintf(stderr, "\r%60s\r", "");

    // Halving turns the sample index into a frame: sample 2001 belongs to output frame 1000.
    // songFrameOf then finds its place in the song.
    const std::string clipped =
        stats.clipped == 0 ? std::string() : clippingText(stats, songFrameOf(section, stats.firstClipped / 2, heard), heard.rowFrames);
    if (!options.quiet) {
        // Taken after finish, so the speed includes writing the files out.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double duration = static_cast<double>(frames) / 44100.0;
        std::fprintf(stderr, "%s: %llu frames (%s), peak %.1f dBFS, RMS %.1f dBFS, %llu clipped samples, %.0fx real time\n",
                     output.file().name().c_str(), static_cast<unsigned long long>(frames), timeText(duration).c_str(),
                     stats.peakDbfs(), stats.rmsDbfs(), static_cast<unsigned long long>(stats.clipped),
                     elapsed > 0 ? duration / elapsed : 0.0);
        if (!stems.empty())
            std::fprintf(stderr, "%zu stems in %s, one per route into the master mix\n", stems.size(), options.stems.c_str());
    }
    // Tested after the outputs are finished and the summary is printed. Without --fail-on-clip the
    // same text is a warning, which --quiet does not hold back.
    if (!clipped.empty() && options.failOnClip) throw InputError(clipped + " (--fail-on-clip)");
    if (!clipped.empty()) std::fprintf(stderr, "warning: %s\n", clipped.c_str());
}

}  // namespace

void addRenderCommand(CLI::App& zul) {
    // Held by the callback too, since the options are parsed after this function returns.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = zul.add_subcommand("render", "Render a song to a WAV file or to bare 16-bit stereo frames");
    render->add_option("SONG", options->song, "Song image or source file, - for standard input (default: the embedded song)");
    render->add_option("-o,--output", options->output, "Output file, - for standard output (default: SONG's name with .wav)");
    auto* frames = render->add_option("--frames", options->frames, "Render exactly N frames");
    auto* seconds = render->add_option("--seconds", options->seconds, "Render S seconds");
    auto* loops = render->add_option("--loops", options->loops, "Render K loops of the song");
    // Together the two lines allow at most one of the three lengths.
    frames->excludes(seconds)->excludes(loops);
    seconds->excludes(loops);
    render->add_option("--from", options->section.from, "Start at order position POS, row ROW (from 0; the state is the song's there)")
        ->type_name("POS[:ROW]");
    auto* to = render->add_option("--to", options->section.to, "End the section before POS:ROW; --loops K renders it K times")
                   ->type_name("POS[:ROW]");
    // --from may still go with --frames or --seconds, and runRender then opens the section's end;
    // with --to there would be two ends to choose from.
    to->excludes(frames)->excludes(seconds);
    // Options that fill a list take every following word by default; limited to one value each
    // time, --solo lead tune.ksong leaves the file name for SONG.
    render->add_option("--solo", options->choice.solo, "Hear only this module (name or number) and its path to the master; repeatable")
        ->allow_extra_args(false);
    render->add_option("--mute", options->choice.mute, "Silence this module (name or number), which keeps running; repeatable")
        ->allow_extra_args(false);
    // Left out, the format stays empty, which chooseFormat and the extension check take as not
    // given.
    render->add_option("--format", options->format, "wav or raw (default: from the output's extension, else wav)")
        ->check(CLI::IsMember({"wav", "raw"}));
    render->add_flag("--force", options->force, std::string("Replace an existing output file") + kForceHelp);
    addSampleOption(*render, options->samples);
    // The range only bounds what is accepted; runRender lowers the number to what the machine runs
    // at once.
    render->add_option("--threads", options->threads, "Threads that render (default and most: one per core); the output is the same")
        ->check(CLI::Range(1, 256));
    render->add_option("--stems", options->stems, "Also write one WAV per route into the master mix to DIR (DIR/03-lead.wav)")
        ->type_name("DIR");
    render->add_flag("--fail-on-clip", options->failOnClip, "Exit with 1 if a sample clipped (the output is still written)");
    render->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary (warnings stay)");
    // The command itself is passed along because runRender asks it which length options were
    // given.
    render->callback([options, render] { runRender(*options, render); });
}

}  // namespace zul
