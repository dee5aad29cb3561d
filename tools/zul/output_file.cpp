#include "tools/zul/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "tools/session/input_error.h"

namespace zul {

namespace fs = std::filesystem;

namespace {

// Devices and FIFOs are written in place; anything else is replaced only by
// a finished file and only when the user asks.
bool writtenInPlace(fs::file_type type) {
    return type == fs::file_type::character || type == fs::file_type::fifo || type == fs::file_type::socket;
}

// The path a write to `path` creates or replaces: the file that the symbolic
// links at its end lead to, whether or not that file exists, so that a
// dangling link is followed as one to an existing file is. Empty, with errno
// set, for a loop of links.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path to = fs::read_symlink(path, error);
        if (error) return path;
        path = to.is_absolute() ? to.string() : (fs::path(path).parent_path() / to).string();
    }
    errno = ELOOP;
    return std::string();
}

// A fresh file beside `target`, with the permissions of the file it replaces,
// or those a new file gets.
FILE* createTemporary(const std::string& target, std::string& temporary) {
    std::string name = target + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
#ifndef _WIN32  // Windows files have no such permission bits
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 0777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
#endif
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    temporary = name;
    return file;
}

// Sound files by their usual extensions.
const char* const kSoundExtensions[] = {".wav", ".raw", ".flac", ".mp3", ".ogg", ".oga", ".opus", ".aac",
                                        ".m4a", ".aif", ".aiff", ".wma", ".au", ".pcm"};

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

void refuseSoundExtension(const std::string& command, const std::string& path, const std::vector<std::string>& own,
                          const std::string& writes) {
    const std::string extension = lowerExtension(path);
    for (const std::string& ok : own)
        if (extension == ok) return;
    for (const char* sound : kSoundExtensions)
        if (extension == sound)
            throw InputError(path + ": " + command + " " + writes + ", not " + extension.substr(1) + " files");
}

void refuseTerminal(const std::string& command, const std::string& path, const std::string& what) {
    if (path == "-" && isatty(STDOUT_FILENO))
        throw InputError("standard output is a terminal, and the " + what + " " + command +
                         " writes would only scramble it; give -o FILE or send it through a pipe");
}

OutputFile::OutputFile(const std::string& path, bool replace, const std::string& input) : path_(path) {
    if (path == "-") {
        file_ = stdout;
        isStdout_ = true;
        return;
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    const bool exists = fs::exists(status);
    if (exists && !input.empty() && fs::equivalent(path, input, error))
        throw InputError(path + ": is the input file; give another output");
    if (fs::is_directory(status)) throw InputError(path + ": is a folder; give a file name");
    if (exists && writtenInPlace(status.type())) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) throw InputError(path + ": cannot open it: " + std::strerror(errno));
        return;
    }
    if (exists && !replace) throw InputError(path + " exists already; give --force to replace it");
    // A symbolic link is followed, even one to a file yet to be made: the file
    // it names is written, the link stays.
    target_ = followLinks(path);
    if (target_.empty()) throw InputError(path + ": cannot create it: " + std::strerror(errno));
    file_ = createTemporary(target_, temporary_);
    if (!file_) throw InputError(path + ": cannot create it: " + std::strerror(errno));
}

OutputFile::~OutputFile() {
    if (committed_ || isStdout_) return;
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void OutputFile::write(const void* bytes, size_t size) {
    if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) fail(errno);
}

void OutputFile::commit() {
    if (std::fflush(file_) != 0) fail(errno);
    if (isStdout_) {
        committed_ = true;
        return;
    }
    FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) fail(errno);
    // std::filesystem's rename replaces an existing file on Windows too.
    std::error_code error;
    if (!temporary_.empty()) fs::rename(temporary_, target_, error);
    if (error) fail(error.value());
    committed_ = true;
}

std::string OutputFile::name() const { return isStdout_ ? "standard output" : path_; }

void OutputFile::fail(int error) {
    if (error == EFBIG)
        throw InputError(name() + ": cannot write it: it would grow past the largest file allowed here (ulimit -f, "
                                  "or the file system's own limit)");
    throw InputError(name() + ": cannot write it: " + std::strerror(error));
}

bool sameOutput(const std::string& a, const std::string& b) {
#ifndef _WIN32
    // Standard output is whatever file it was opened on.
    const auto statOf = [](const std::string& path, struct stat& info) {
        return path == "-" ? fstat(STDOUT_FILENO, &info) == 0 : stat(path.c_str(), &info) == 0;
    };
    struct stat infoA {}, infoB {};
    const bool existsA = statOf(a, infoA), existsB = statOf(b, infoB);
    if (existsA && existsB) return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
#else
    std::error_code error;
    if (a != "-" && b != "-" && fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
#endif
    if (a == "-" || b == "-") return false;
    // One or both to be made: the same when they lead to the same name.
    const auto place = [](const std::string& path) {
        std::error_code error;
        const std::string target = followLinks(path);
        return fs::weakly_canonical(fs::absolute(target.empty() ? path : target, error), error);
    };
    return place(a) == place(b);
}

}  // namespace zul
