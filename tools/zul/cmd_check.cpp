#include <cstdio>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/song_input.h"
#include "tools/zul/zul_error.h"

namespace zul {

void addCheckCommand(CLI::App& zul) {
    CLI::App* check = zul.add_subcommand("check", "Check that a song image is valid: prints ok, or the first problem");
    auto path = std::make_shared<std::string>();
    check->add_option("SONG", *path, "Song image file")->required();
    check->callback([path] {
        readCheckedSong(*path);
        std::printf("ok\n");
    });
}

}  // namespace zul
