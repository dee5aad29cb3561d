// Placeholder: the build command is not built yet.
#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

namespace zul {

void addBuildCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("build", "Compile song source to a song image (not available yet)");
    command->allow_extras();
    command->callback([] { throw InputError("zul build is not available yet"); });
}

}  // namespace zul
