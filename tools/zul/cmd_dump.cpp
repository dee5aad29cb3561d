// zul dump [IMAGE] [-o FILE]: writes the song source of a song image; zul build
// turns it back into the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/song_input.h"
#include "tools/zul/song_source_writer.h"
#include "tools/zul/zul_error.h"

namespace zul {

namespace {

struct DumpOptions {
    std::string song;
    std::string output;
};

void dump(const DumpOptions& options) {
    const SongInput song = readCheckedSong(options.song);
    const std::string text = writeSongSource(song.image());
    if (options.output.empty() || options.output == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw InputError("cannot write the source to standard output");
        return;
    }
    std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
    if (!file) throw InputError(options.output + ": cannot create it: " + std::strerror(errno));
    if (!file.write(text.data(), static_cast<std::streamsize>(text.size())).flush())
        throw InputError(options.output + ": cannot write it");
}

}  // namespace

void addDumpCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("dump", "Write the song source of a song image");
    auto options = std::make_shared<DumpOptions>();
    command->add_option("SONG", options->song, "Song image or source file (default: the embedded song)");
    command->add_option("-o,--output", options->output, "Source file (default: standard output)");
    command->callback([options] { dump(*options); });
}

}  // namespace zul
