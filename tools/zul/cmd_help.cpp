// zul help [COMMAND], and the composer's way of working shown under zul's help.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/session/input_error.h"

namespace zul {

// The raw string opens with a line break, so the text starts on a fresh line after whatever is
// printed before it.
const char* const kComposersWay = R"(
A composer's way of working, on song source (FILE.ksong):
  zul play FILE --watch                     play it, building it again on every save of it or its sound files
  zul play FILE --from 40 --to 48 --loop    loop order positions 40 to 47 (positions and rows count from 0)
  zul play FILE --from 40:8                 start at position 40, row 8, in the state the song has there
  zul play FILE --solo lead --mute 3        hear the module named lead (and its effects); silence module 3
  zul render FILE --stems stems/            one WAV per route into the master mix
On a terminal, while playing: space pauses, the left and right arrows move one position,
the key the status line shows before a track (0-9, then a-z but q) mutes or unmutes its module,
whatever muted it, and Enter or q stops.
zul help COMMAND shows the options of one command.)";

// The empty filter makes CLI11 list the registered subcommands; called without one,
// get_subcommands gives those parsed on this command line.
bool isCommand(const CLI::App& zul, const std::string& word) {
    for (const CLI::App* each : zul.get_subcommands({}))
        if (each->check_name(word)) return true;
    return false;
}

// Names are joined in the order CLI11 lists them; the separator is left out while the list is
// still empty.
std::string unknownCommandText(const CLI::App& zul, const std::string& word) {
    std::string names;
    for (const CLI::App* each : zul.get_subcommands({})) names += (names.empty() ? "" : ", ") + each->get_name();
    return "there is no command " + word + "; the commands are " + names + " (zul help COMMAND shows one)";
}

void addHelpCommand(CLI::App& zul) {
    // Shared with the callback, because CLI11 writes the word and runs the callback after this
    // function has returned.
    auto command = std::make_shared<std::string>();
    CLI::App* help = zul.add_subcommand("help", "Show the help of zul, or of one command");
    help->add_option("COMMAND", *command, "A command of zul");
    help->callback([&zul, command] {
        // As --help shows it; App::help would show the help command's own.
        const auto show = [&zul](const CLI::App* app, const std::string& usage) {
            std::fputs(zul.get_formatter()->make_help(app, usage, CLI::AppFormatMode::Normal).c_str(), stdout);
        };
        // CLI11 leaves the string empty when no COMMAND is given.
        if (command->empty()) {
            show(&zul, zul.get_name());
            return;
        }
        // Must come before get_subcommand, which throws CLI11's own error for an unknown name
        // instead of listing the commands.
        if (!isCommand(zul, *command)) throw InputError(unknownCommandText(zul, *command));
        const CLI::App* sub = zul.get_subcommand(*command);
        // For the word render the usage line is headed by "zul render".
        show(sub, zul.get_name() + " " + sub->get_name());
    });
}

}  // namespace zul
