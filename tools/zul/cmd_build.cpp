// zul build SOURCE [-o IMAGE]: compiles song source to a song image. On any
// problem nothing is written and the message is FILE:LINE:COLUMN: text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tools/zul/commands.h"
#include "tools/zul/song_source_builder.h"
#include "tools/zul/zul_error.h"

namespace zul {

namespace {

struct BuildOptions {
    std::string source;
    std::string output;
};

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path + ": cannot open it: " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) throw InputError(path + ": cannot read it");
    return text.str();
}

// SOURCE with its extension replaced by ".zul".
std::string defaultOutput(const std::string& source) {
    const size_t slash = source.find_last_of('/');
    const size_t dot = source.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? source.substr(0, dot) : source) + ".zul";
}

// Writes through a temporary file, so that a failed write leaves no half image.
void writeImage(const std::string& path, const std::vector<uint8_t>& image) {
    if (path == "-") {
        if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() || std::fflush(stdout) != 0)
            throw InputError("cannot write the image to standard output");
        return;
    }
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) throw InputError(path + ": cannot create it: " + std::strerror(errno));
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!file.flush()) {
            std::remove(temporary.c_str());
            throw InputError(path + ": cannot write it");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        throw InputError(path + ": cannot write it: " + reason);
    }
}

void build(const BuildOptions& options) {
    const BuiltSong built = buildSongSource(readText(options.source));
    if (built.error) throw InputError(sourceErrorText(options.source, *built.error));
    writeImage(options.output.empty() ? defaultOutput(options.source) : options.output, built.image);
}

}  // namespace

void addBuildCommand(CLI::App& zul) {
    CLI::App* command = zul.add_subcommand("build", "Compile song source to a song image (checked like zul check)");
    auto options = std::make_shared<BuildOptions>();
    command->add_option("SOURCE", options->source, "Song source file")->required();
    command->add_option("-o,--output", options->output, "Image file (default: SOURCE with extension .zul; - for stdout)");
    command->callback([options] { build(*options); });
}

}  // namespace zul
