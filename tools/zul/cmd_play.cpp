// Placeholder: the play command is not built yet.
#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

namespace zul {

void addPlayCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("play", "Play a song through the sound device (not available yet)");
    command->allow_extras();
    command->callback([] { throw InputError("zul play is not available yet"); });
}

}  // namespace zul
