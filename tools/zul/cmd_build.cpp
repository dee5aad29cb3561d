// zul build SOURCE [-o IMAGE]: compiles song source to a song image. On any
// problem nothing is written and the message is FILE:LINE:COLUMN: text.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zul/commands.h"
#include "tools/zul/input_file.h"
#include "tools/zul/output_file.h"
#include "tools/session/song_input.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/session/input_error.h"

namespace zul {

namespace {

// An empty output means that the name is derived from the source.
struct BuildOptions {
    std::string source;
    std::string output;
    bool force = false;
};

// SOURCE with its extension replaced by ".zul".
std::string defaultOutput(const std::string& source) {
    // A dot counts as an extension only inside the last path component and not as its first
    // character after a slash: "songs/a.ksong" gives "songs/a.zul", "v1.2/song" gives
    // "v1.2/song.zul", and "songs/.a" gives "songs/.a.zul".
    const size_t slash = source.find_last_of('/');
    const size_t dot = source.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? source.substr(0, dot) : source) + ".zul";
}

// Both refusals come before the output file object is made, and commit() comes last, after the
// whole image has been written.
void writeImage(const BuildOptions& options, const std::vector<uint8_t>& image) {
    const std::string path = options.output.empty() ? defaultOutput(options.source) : options.output;
    refuseSoundExtension("zul build", path, {}, "writes a song image (.zul)");
    refuseTerminal("zul build", path, "song image");
    OutputFile file(path, options.force, options.source);
    file.write(image.data(), image.size());
    file.commit();
}

void build(const BuildOptions& options) {
    const bool standardInput = options.source == kStandardInput;
    // Standard input has no file name to derive the image's name from. Testing this first reports
    // it before any input is read.
    if (standardInput && options.output.empty())
        throw InputError("the source comes from standard input: name the image with -o FILE (- for standard output)");
    const std::string name = standardInput ? kStandardInputName : options.source;
    const std::vector<uint8_t> text = standardInput ? readStandardInput("song source", kMaxSongFileBytes)
                                                    : readInputFile(options.source, "song source", kMaxSongFileBytes);
    // The view points into text, which therefore has to stay alive during the call.
    const BuiltSong built = buildSongSource(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // An error ends the command before the warnings are printed and before writeImage() is
    // reached.
    if (built.error) throw InputError(sourceErrorText(name, *built.error));
    // Warnings go to stderr, so they cannot mix with an image sent to standard output.
    for (const SourceError& warning : built.warnings) std::fprintf(stderr, "%s\n", sourceWarningText(name, warning).c_str());
    writeImage(options, built.image);
}

}  // namespace

void addBuildCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("build", "Compile song source to a song image (checked like zul check)");
    // The parser fills these fields after this function has returned; the callback's copy of the
    // pointer keeps them alive until then.
    auto options = std::make_shared<BuildOptions>();
    command->add_option("SOURCE", options->source, "Song source file, - for standard input")->required();
    command->add_option("-o,--output", options->output, "Image file (default: SOURCE with extension .zul; - for stdout)");
    command->add_flag("--force", options->force, std::string("Replace an existing image file") + kForceHelp);
    command->callback([options] { build(*options); });
}

}  // namespace zul
