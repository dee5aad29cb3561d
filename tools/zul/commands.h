// The subcommands of zul. Each adds itself to the root app; its callback
// throws InputError on bad input.
#pragma once
#include <CLI/CLI.hpp>
#include <string>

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

// Whether `word` names a command of zul; the sentence for one that does not,
// which lists the commands.
bool isCommand(const CLI::App& zul, const std::string& word);
std::string unknownCommandText(const CLI::App& zul, const std::string& word);

// How a composer works with zul, shown under zul's help.
extern const char* const kComposersWay;

}  // namespace zul
