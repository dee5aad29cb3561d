/*
 * Registers the subcommand that loads one song through the shared checked reader and prints its
 * warnings. The ok line comes last, so it appears only if neither call before it throws.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/song_files.h"
#include "tools/session/song_input.h"

namespace zul {

void addCheckCommand(CLI::App& zul) {
    CLI::App* check = zul.add_subcommand(
        "check", "Check that a song is valid: prints ok, or the first problem (and a source's warnings)");
    auto path = std::make_shared<std::string>();
    check->add_option("SONG", *path, "Song image or source file, - for standard input")->required();
    check->callback([path] {
        printSourceWarnings(readCheckedSong(*path));
        std::printf("ok\n");
    });
}

}  // namespace zul
