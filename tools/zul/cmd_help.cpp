// zul help [COMMAND], and the composer's way of working shown under zul's help.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/zul_error.h"

namespace zul {

const char* const kComposersWay = R"(
A composer's way of working, on song source (FILE.ksong):
  zul play FILE --from 40 --to 48 --loop    loop order positions 40 to 47 (positions and rows count from 0)
  zul play FILE --from 40:8                 start at position 40, row 8, in the state the song has there
  zul play FILE --solo lead --mute 3        hear the module named lead (and its effects); silence module 3
  zul render FILE --stems stems/            one WAV per route into the master mix
zul help COMMAND shows the options of one command.)";

void addHelpCommand(CLI::App& zul) {
    auto command = std::make_shared<std::string>();
    CLI::App* help = zul.add_subcommand("help", "Show the help of zul, or of one command");
    help->add_option("COMMAND", *command, "A command of zul");
    help->callback([&zul, command] {
        // As --help shows it; App::help would show the help command's own.
        const auto show = [&zul](const CLI::App* app, const std::string& usage) {
            std::fputs(zul.get_formatter()->make_help(app, usage, CLI::AppFormatMode::Normal).c_str(), stdout);
        };
        if (command->empty()) {
            show(&zul, zul.get_name());
            return;
        }
        CLI::App* sub = nullptr;
        try {
            sub = zul.get_subcommand(*command);
        } catch (const CLI::OptionNotFound&) {
            std::string names;
            for (const CLI::App* each : zul.get_subcommands({}))
                names += (names.empty() ? "" : ", ") + each->get_name();
            throw InputError("zul has no command " + *command + "; its commands are " + names);
        }
        show(sub, zul.get_name() + " " + sub->get_name());
    });
}

}  // namespace zul
