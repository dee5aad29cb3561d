// zul play: plays a song through the sound device until Enter, Ctrl-D or
// Ctrl-C, with a status line on a terminal.
#include "tools/zul/commands.h"
#include "tools/session/input_error.h"

#ifdef ZUL_WITH_PLAYER
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/console_wait.h"
#include "tools/session/module_choice.h"
#include "tools/session/session.h"
#include "tools/zul/input_file.h"
#include "tools/zul/play_status.h"
#include "tools/zul/sample_option.h"
#include "tools/zul/song_files.h"
#include "tools/zul/stop_signals.h"
#include "tools/zul/stream_playback.h"
#include "tools/zul/terminal_keys.h"

namespace zul {

namespace {

struct PlayOptions {
    std::string song;
    SectionBounds section;
    bool loop = false;
    ModuleChoice choice;
    int threads = 1;
    bool watch = false;
    std::vector<std::string> samples;  // KEY=FILE
};

// The section the options ask for. Without --to or --loop the song plays on
// through its loops until stopped.
struct PlayedSection {
    SongSection section{0, kEndless};
    uint64_t passes = 1;
};

PlayedSection playedSection(const PlayOptions& options, const HeardSong& heard) {
    PlayedSection played;
    if (!options.section.from.empty() || !options.section.to.empty() || options.loop)
        played.section = songSection(options.section, heard.header, heard.rowFrames);
    if (!options.loop && options.section.to.empty()) played.section.to = kEndless;
    played.passes = options.loop ? 0u : 1u;
    return played;
}

std::shared_ptr<const SongSamples> songSamples(const SongInput& input, const PlayOptions& options) {
    // A watched sound file is read again while the song plays: only a regular file.
    return std::make_shared<const SongSamples>(
        readSongSamples(input, options.samples, options.watch ? InputKind::Regular : InputKind::Any));
}

// Bit t: the module of track t is left unheard by the choice.
uint64_t unheardTracks(const Session& session) {
    const kel::SongImage image = session.input().image();
    const std::vector<bool> heard = heardModules(image, session.chosen());
    uint64_t tracks = 0;
    for (int t = 0; t < image.header().trackCount && t < 64; ++t)
        if (!heard[static_cast<size_t>(image.trackModule(t) - 1)]) tracks |= uint64_t{1} << t;
    return tracks;
}

// Saves the song's states ahead of the listener on a thread of its own, the
// core the playing does not use, so that a jump or an edit is heard at once.
class StatesAhead {
public:
    explicit StatesAhead(Session& session)
        : thread_([this, &session] {
              while (!stop_) {
                  // About a tenth of a second of work at a time, so that a
                  // reload waits no longer for its turn.
                  if (!session.fillStep(8192)) {
                      std::unique_lock<std::mutex> hold(lock_);
                      wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stop_.load(); });
                  }
              }
          }) {}
    ~StatesAhead() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
};

// When and how big the song file was, and what kind of file, to notice a
// save (or a FIFO put in its place).
std::string fileStamp(const std::string& path) {
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::string();
    const auto size = type == std::filesystem::file_type::regular ? std::filesystem::file_size(path, error) : 0;
    return std::to_string(time.time_since_epoch().count()) + "/" + std::to_string(size) + "/" +
           std::to_string(static_cast<int>(type));
}

// What --watch watches: the song file and the sound files it and --sample name.
std::vector<std::string> watchedFiles(const SongInput& song, const PlayOptions& options) {
    std::vector<std::string> files{options.song};
    for (const std::vector<SourceSample>& lines : song.samples)
        for (const SourceSample& line : lines) files.push_back(line.file);
    for (const std::string& option : options.samples) files.push_back(parseSampleOption(option).file);
    return files;
}

std::string filesStamp(const std::vector<std::string>& files) {
    std::string stamp;
    for (const std::string& file : files) stamp += fileStamp(file) + "|";
    return stamp;
}

void runPlay(PlayOptions& options) {
    if (options.watch && options.song.empty()) throw InputError("--watch needs a song file to watch");
    if (options.song == kStandardInput)
        throw InputError("zul play reads its keys from standard input: give the song as a file");
    // More threads than the machine runs at once only take turns on its cores.
    if (options.threads > kel::hardwareThreads()) {
        std::fprintf(stderr, "--threads %d: this machine runs %d threads at once, so %d render\n", options.threads,
                     kel::hardwareThreads(), kel::hardwareThreads());
        options.threads = kel::hardwareThreads();
    }
    // A watched file is read again while the song plays: only a regular
    // file, which never keeps the reader waiting.
    const InputKind files = options.watch ? InputKind::Regular : InputKind::Any;
    SongInput input = readCheckedSong(options.song, files);
    ChosenModules chosen = chooseModules(input.moduleNames, options.choice);
    std::shared_ptr<const SongSamples> samples = songSamples(input, options);
    printSourceWarnings(input);
    reportSongSamples(input, *samples, !options.samples.empty());
    Session session(std::move(input), std::move(samples), std::move(chosen), options.threads);
    PlayedSection played = playedSection(options, session.heard());
    std::vector<std::string> watched = options.watch ? watchedFiles(session.input(), options) : std::vector<std::string>{};
    std::string stamp = filesStamp(watched);
    StreamPlayback playback(session.stream(played.section, played.passes, 0));
    if (const char* failure = playback.start())
        throw InputError(std::string(failure) + " (" + playback.error() +
                         "); `zul render` can write the song to a WAV file instead");
    const StatesAhead ahead(session);

    const bool live = isatty(STDERR_FILENO);
#ifdef _WIN32
    const bool keys = false;  // the Windows console keeps its line input: Enter, Ctrl-Z or Ctrl-C stop
#else
    const bool keys = live && isatty(STDIN_FILENO);
#endif
    std::fprintf(stderr, "Playing %s: %s\n", session.input().name.c_str(),
                 keys ? "space pauses, arrows move, the key before a track's name mutes or unmutes it; Enter or q stops."
                      : "Enter, Ctrl-D or Ctrl-C stops.");
    bool paused = false;
    uint64_t pausedAt = 0;
    std::size_t shownWidth = 0;
    const auto show = [&](const std::string& line) {
        // Spaces wipe what is left of a longer previous line.
        const int wipe = static_cast<int>(shownWidth > line.size() ? shownWidth - line.size() : 0);
        std::fprintf(stderr, "\r%s%*s", line.c_str(), wipe, "");
        std::fflush(stderr);
        shownWidth = line.size();
    };
    const auto say = [&](const std::string& message) {
        show(message);
        std::fprintf(stderr, "\n");
        shownWidth = 0;
    };
    // Plays the song from the row start at or before song frame `at`.
    const auto playFrom = [&](uint64_t at) {
        const HeardSong& heard = session.heard();
        const uint64_t rowFrames = static_cast<uint64_t>(heard.rowFrames);
        const uint64_t loop = uint64_t{heard.header.orderLength} * kel::kPatternRows * rowFrames;
        uint64_t start = loop == 0 ? 0 : at % loop / rowFrames * rowFrames;
        const SongSection& section = played.section;
        if (start < section.from || (section.to != kEndless && start >= section.to)) start = section.from;
        playback.replace(session.stream(section, played.passes, start));
    };
    const auto tick = [&] {
        playback.releaseOldStreams();
        const StreamPosition now = playback.position();
        if (now.ended) return false;
        if (options.watch && filesStamp(watched) != stamp) {
            stamp = filesStamp(watched);
            try {
                SongInput input = readCheckedSong(options.song, files);
                // What was muted or soloed stays so, module by module name.
                ChosenModules chosen = chooseByName(session.chosen(), session.input().moduleNames, input.moduleNames);
                std::shared_ptr<const SongSamples> samples = songSamples(input, options);
                const PlayedSection section = playedSection(options, heardSong(input, chosen));
                session.reload(std::move(input), std::move(samples), std::move(chosen));
                played = section;
                watched = watchedFiles(session.input(), options);
                stamp = filesStamp(watched);
                playFrom(now.songFrame);
                if (live) {
                    for (const std::string& warning : session.input().warnings) say(warning);
                    say(options.song + " built again, playing on");
                }
            } catch (const InputError& problem) {
                if (live) say(problem.what());
            }
        }
        if (!live) return true;
        const HeardSong& heard = session.heard();
        const SongClock clock{kel::kSampleRate, heard.rowFrames, heard.header.orderLength, heard.header.trackCount};
        PlayingState state;
        state.songFrame = paused ? pausedAt : now.songFrame;
        state.sectionFrom = played.section.from;
        state.sectionFrames = played.section.to == kEndless ? 0 : played.section.frames();
        state.soundingTracks = now.soundingTracks;
        state.unheard = unheardTracks(session);
        state.peak = now.peak;
        state.paused = paused;
        show(statusLine(clock, session.input().trackNames, state));
        return true;
    };
    if (!keys) {
        kel::waitForStopRequest(tick, live ? 100 : 20);
    } else {
        const StopSignals stop;
        TerminalKeys terminal;
        bool playing = true;
        while (playing && !stop.requested() && tick()) {
            for (const KeyPress& press : terminal.read(100)) {
                const uint64_t at = playback.position().songFrame;
                const uint64_t rowFrames = static_cast<uint64_t>(session.heard().rowFrames);
                const uint64_t position = at / rowFrames / kel::kPatternRows;
                const uint64_t positionFrames = uint64_t{kel::kPatternRows} * rowFrames;
                if (press.key == Key::Stop) playing = false;
                if (press.key == Key::Pause) {
                    // Resumed, the song plays on from the row start where it was paused.
                    if (paused) playFrom(pausedAt);
                    pausedAt = at;
                    playback.setPaused(paused = !paused);
                }
                if (press.key == Key::Back) playFrom(position == 0 ? 0 : (position - 1) * positionFrames);
                if (press.key == Key::Forward) playFrom((position + 1) * positionFrames);
                if (press.key == Key::Track && press.track < session.heard().header.trackCount) {
                    const kel::SongImage image = session.input().image();
                    ChosenModules chosen = session.chosen();
                    toggleModule(image, chosen, image.trackModule(press.track) - 1);
                    session.choose(std::move(chosen));
                    playback.changeImage(session.heard().bytes);
                }
            }
        }
    }
    const std::string lost = playback.stop();
    if (live) std::fprintf(stderr, "\n");
    if (!lost.empty()) std::fprintf(stderr, "%s\n", lost.c_str());
}

}  // namespace

void addPlayCommand(CLI::App& zul) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command =
        zul.add_subcommand("play", "Play a song through the sound device until Enter, Ctrl-D or Ctrl-C");
    command->add_option("SONG", options->song, "Song image or source file (default: the embedded song)");
    command->add_option("--from", options->section.from, "Start at order position POS, row ROW (from 0; the state is the song's there)")
        ->type_name("POS[:ROW]");
    command->add_option("--to", options->section.to, "Stop before POS:ROW (the end of the loop with --loop)")
        ->type_name("POS[:ROW]");
    command->add_flag("--loop", options->loop, "Repeat the section from --from to --to (or the song's end) without end");
    command->add_option("--solo", options->choice.solo, "Hear only this module (name or number) and its path to the master; repeatable")
        ->allow_extra_args(false);
    command->add_option("--mute", options->choice.mute, "Silence this module (name or number), which keeps running; repeatable")
        ->allow_extra_args(false);
    command->add_option("--threads", options->threads, "Threads that render (default 1, at most one per core)")->check(CLI::Range(1, 256));
    command->add_flag("--watch", options->watch,
                      "Build the song file again whenever it or a sound file it names is saved and play on at the same row "
                      "(keeps the old song if it fails)");
    addSampleOption(*command, options->samples);
    command->callback([options] { runPlay(*options); });
}

}  // namespace zul

#else

namespace zul {

void addPlayCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("play", "Play a song through the sound device (not in this build)");
    command->allow_extras();
    command->callback([] {
        throw InputError("this zul was built without the player, so it cannot play; zul render writes a WAV file");
    });
}

}  // namespace zul

#endif
