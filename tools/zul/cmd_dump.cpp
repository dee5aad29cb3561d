// zul dump [IMAGE] [-o FILE]: writes the song source of a song image; zul build
// turns it back into the same bytes.
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/output_file.h"
#include "tools/zul/song_input.h"
#include "tools/song_format/song_source_writer.h"

namespace zul {

namespace {

struct DumpOptions {
    std::string song;
    std::string output;
    bool force = false;
};

void dump(const DumpOptions& options) {
    if (!options.output.empty())
        refuseSoundExtension("zul dump", options.output, {}, "writes song source (.ksong)");
    const SongInput song = readCheckedSong(options.song);
    const std::string text = writeSongSource(song.image());
    OutputFile file(options.output.empty() ? "-" : options.output, options.force, options.song);
    file.write(text.data(), text.size());
    file.commit();
}

}  // namespace

void addDumpCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("dump", "Write the song source of a song image");
    auto options = std::make_shared<DumpOptions>();
    command->add_option("SONG", options->song, "Song image or source file (default: the embedded song)");
    command->add_option("-o,--output", options->output, "Source file (default: standard output)");
    command->add_flag("--force", options->force, std::string("Replace an existing source file") + kForceHelp);
    command->callback([options] { dump(*options); });
}

}  // namespace zul
