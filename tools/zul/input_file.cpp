#include "tools/zul/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/zul/zul_error.h"

namespace zul {

std::vector<uint8_t> readInputFile(const std::string& path, const std::string& what, uint64_t maxBytes) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) throw InputError(path + ": is a folder, not " + what);
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path + ": cannot open it: " + std::strerror(errno));
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) throw InputError(path + ": cannot read it");
    if (static_cast<uint64_t>(size) > maxBytes)
        throw InputError(path + ": " + std::to_string(size) + " bytes is too large for " + what + " (at most " +
                         std::to_string(maxBytes >> 20) + " MiB)");
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) throw InputError(path + ": cannot read it");
    return bytes;
}

}  // namespace zul
