// The subcommands of zul. Each adds itself to the root app; its callback
// throws InputError on bad input.
#pragma once
#include <CLI/CLI.hpp>

namespace zul {

void addRenderCommand(CLI::App& zul);
void addInfoCommand(CLI::App& zul);
void addCheckCommand(CLI::App& zul);
void addPlayCommand(CLI::App& zul);
void addBuildCommand(CLI::App& zul);
void addDumpCommand(CLI::App& zul);
void addDescribeCommand(CLI::App& zul);
// zul help [COMMAND]: the help of zul or of one command. Added last.
void addHelpCommand(CLI::App& zul);

// How a composer works with zul, shown under zul's help.
extern const char* const kComposersWay;

}  // namespace zul
