// zul dump [SONG] [-o FILE]: writes the song source of a song image; zul build
// turns it back into the same bytes. Song source is written back with its
// names and sample lines.
#include <filesystem>
#include <memory>
#include <string>

#include "tools/song_format/song_source_writer.h"
#include "tools/zul/commands.h"
#include "tools/zul/input_file.h"
#include "tools/zul/output_file.h"
#include "tools/zul/song_files.h"
#include "tools/session/song_input.h"

namespace zul {

namespace {

namespace fs = std::filesystem;

struct DumpOptions {
    std::string song;
    std::string output;
    bool force = false;
};

fs::path absoluteFolder(const fs::path& folder) {
    return (folder.empty() ? fs::current_path() : fs::absolute(folder)).lexically_normal();
}

// A sound file the source names from `from`, named from `to`: absolute
// paths stay as written, relative ones are named from the new folder.
std::string fileFrom(const std::string& file, const fs::path& from, const fs::path& to) {
    const fs::path path(file);
    if (path.is_absolute()) return file;
    const fs::path moved = (absoluteFolder(from) / path).lexically_normal().lexically_relative(absoluteFolder(to));
    return moved.empty() ? file : moved.generic_string();
}

// The source's names and sample lines, the files named from where the output goes.
SourceNames namesOf(const SongInput& song, const DumpOptions& options) {
    const bool fromFile = !options.song.empty() && options.song != kStandardInput;
    const bool toFile = !options.output.empty() && options.output != "-";
    const fs::path from = fromFile ? fs::path(options.song).parent_path() : fs::path();
    const fs::path to = toFile ? fs::path(options.output).parent_path() : from;
    SourceNames names{song.moduleNames, song.trackNames, song.patternNames, song.writtenSamples};
    for (std::vector<SourceSample>& lines : names.samples)
        for (SourceSample& line : lines) line.file = fileFrom(line.file, from, to);
    return names;
}

void dump(const DumpOptions& options) {
    if (!options.output.empty())
        refuseSoundExtension("zul dump", options.output, {}, "writes song source (.ksong)");
    const SongInput song = readCheckedSong(options.song);
    const std::string text = writeSongSource(song.image(), namesOf(song, options));
    OutputFile file(options.output.empty() ? "-" : options.output, options.force, options.song);
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace

void addDumpCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("dump", "Write the song source of a song (a source's with its names and sample lines)");
    auto options = std::make_shared<DumpOptions>();
    command->add_option("SONG", options->song, "Song image or source file, - for standard input (default: the embedded song)");
    command->add_option("-o,--output", options->output, "Source file (default: standard output)");
    command->add_flag("--force", options->force, std::string("Replace an existing source file") + kForceHelp);
    command->callback([options] { dump(*options); });
}

}  // namespace zul
