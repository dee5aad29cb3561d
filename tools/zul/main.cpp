// zul: renders, shows and checks song images.
// Exit status: 0 success, 1 bad input, 2 wrong usage.
#include <cstdio>
#include <exception>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/zul/commands.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // Images, WAV files and raw PCM go to standard output byte for byte, and
    // songs come from standard input so.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    CLI::App zul{"zul: renders, shows and checks Kelvatry song images", "zul"};
    zul.require_subcommand(1);
    zul.set_help_all_flag("--help-all", "Show the help of every command");
    zul.set_version_flag("-V,--version", "zul " KELVATRY_VERSION);
    zul::addRenderCommand(zul);
    zul::addInfoCommand(zul);
    zul::addCheckCommand(zul);
    zul::addPlayCommand(zul);
    zul::addBuildCommand(zul);
    zul::addDumpCommand(zul);
    zul::addDescribeCommand(zul);
    zul::addHelpCommand(zul);
    zul.footer(zul::kComposersWay);
    // A first word that is neither an option nor a command is a mistyped command.
    if (argc > 1 && argv[1][0] != '-' && !zul::isCommand(zul, argv[1])) {
        std::fprintf(stderr, "%s\n", zul::unknownCommandText(zul, argv[1]).c_str());
        return 2;
    }
    try {
        zul.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return zul.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return zul.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return zul.exit(e);
    } catch (const CLI::ParseError& e) {
        zul.exit(e);
        return 2;
    } catch (const std::exception& e) {
        // Every message is one sentence that starts with its subject (the
        // file, the option, FILE:LINE:COLUMN in source), without zul's name.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
