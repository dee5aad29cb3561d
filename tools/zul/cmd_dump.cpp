// Placeholder: the dump command is not built yet.
#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

namespace zul {

void addDumpCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("dump", "Write the source of a song image (not available yet)");
    command->allow_extras();
    command->callback([] { throw InputError("zul dump is not available yet"); });
}

}  // namespace zul
