/*
 * Reads a whole file or standard input into memory within the caller's byte limit, and reports
 * failures to open or read as InputError. readInputFile turns folders away, opens the path as its
 * InputKind asks and hands the stream to readAll, with the size if the file system knows it.
 * readAll takes that size as a first guess and grows or trims the buffer to fit what arrives.
 * Standard input goes the same way without a size.
 */
#include "tools/zul/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "tools/session/input_error.h"

namespace zul {

namespace {

// Closes the file also when readAll throws. unique_ptr does not call it for a null pointer.
struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The shift gives whole MiB, so a limit of 67108864 bytes is shown as 64.
[[noreturn]] void tooLarge(const std::string& path, const std::string& size, const std::string& what, uint64_t maxBytes) {
    throw InputError(path + ": " + size + " is too large for " + what + " (at most " + std::to_string(maxBytes >> 20) +
                     " MiB)");
}

// All of `file`, whose size is `size` if known; refused beyond maxBytes.
std::vector<uint8_t> readAll(FILE* file, const std::string& name, std::optional<uintmax_t> size, const std::string& what,
                             uint64_t maxBytes) {
    // Checked before the buffer is made, so a huge file costs no memory.
    if (size && *size > maxBytes) tooLarge(name, std::to_string(*size) + " bytes", what, maxBytes);
    std::vector<uint8_t> bytes(size ? static_cast<size_t>(*size) : 0);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The buffer is full, so one byte is tried first. A file of just the expected size
            // gives EOF here, and the buffer need not grow.
            const int next = std::fgetc(file);
            if (next == EOF) break;
            // A further byte has already arrived, so input of exactly maxBytes passes.
            if (filled >= maxBytes) tooLarge(name, "more than " + std::to_string(maxBytes) + " bytes", what, maxBytes);
            // Grows by half plus 64 KiB, up to the limit: 0 becomes 65536, then 163840. Since
            // filled is below maxBytes here, there is room for the byte just read.
            bytes.resize(std::min<uint64_t>(maxBytes, filled + (filled >> 1) + 65536));
            bytes[filled++] = static_cast<uint8_t>(next);
        }
        const size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
        filled += got;
        if (got == 0) break;
    }
    // fgetc and fread stop alike at the end and on an error; ferror tells the two apart.
    if (std::ferror(file)) throw InputError(name + ": cannot read it: " + std::strerror(errno));
    // Drops the unused tail, which is there when the buffer grew too far or the file was shorter
    // than its size said.
    bytes.resize(filled);
    return bytes;
}

// Opens `path` without waiting (a FIFO would wait for a writer) and keeps
// it open only if it is a regular file. Null with errno set when it cannot
// be opened.
FILE* openRegular(const std::string& path, const std::string& what) {
#ifdef _WIN32
    // A missing path passes this test, so that fopen sets errno for the caller's message.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw InputError(path + ": is not a regular file, so it is not read as " + what);
    return std::fopen(path.c_str(), "rb");
#else
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one that is read even if
    // the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        const char* kind = S_ISFIFO(info.st_mode) ? "a FIFO" : S_ISSOCK(info.st_mode) ? "a socket" : "a device";
        throw InputError(path + ": is " + kind + ", not a regular file, so it is not read as " + what);
    }
    // Not waiting was needed for the open alone; the reads use normal blocking mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        // close may change errno, which readInputFile puts in its message.
        const int failure = errno;
        close(fd);
        errno = failure;
    }
    return file;
#endif
}

}  // namespace

std::vector<uint8_t> readStandardInput(const std::string& what, uint64_t maxBytes) {
    return readAll(stdin, kStandardInputName, std::nullopt, what, maxBytes);
}

std::vector<uint8_t> readInputFile(const std::string& path, const std::string& what, uint64_t maxBytes, InputKind kind) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw InputError(path + ": is a folder, not " + what);
    const std::unique_ptr<FILE, CloseFile> file(kind == InputKind::Regular ? openRegular(path, what)
                                                                            : std::fopen(path.c_str(), "rb"));
    if (!file) throw InputError(path + ": cannot open it: " + std::strerror(errno));
    // A regular file is refused by its size; a device or a FIFO, whose size is
    // unknown, when it gives more than the bound.
    const uintmax_t size = std::filesystem::file_size(path, error);
    return readAll(file.get(), path, error ? std::nullopt : std::optional<uintmax_t>(size), what, maxBytes);
}

}  // namespace zul
