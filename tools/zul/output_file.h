// A file that a command writes. A regular file (or a new name) is written
// through a temporary file beside it and renamed into place once complete, so
// that a failure or an interruption loses nothing: the old file stays as it
// was and no half file is left. The new file keeps the old one's permissions;
// a symbolic link stays and the file it names (made if missing) is written;
// other hard links to a replaced file keep the old one. A device, a FIFO or
// standard output is written directly and never removed or replaced.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace zul {

// Throws InputError when `path` ends in the extension of a sound file that
// zul does not write, other than those in `own`; `writes` says what the
// command writes instead ("writes a song image (.zul)").
void refuseSoundExtension(const std::string& command, const std::string& path, const std::vector<std::string>& own,
                          const std::string& writes);

// Throws InputError when `path` is standard output ("-") and that is a
// terminal: `what` (binary) would scramble it.
void refuseTerminal(const std::string& command, const std::string& path, const std::string& what);

// Whether writing `a` and writing `b` would write the same file: the same
// device and inode, or for a file yet to be made, the same name once
// symbolic links and "." and ".." are resolved. "-" is standard output.
bool sameOutput(const std::string& a, const std::string& b);

// What --force does, for the help of every command that writes a file.
constexpr const char* kForceHelp =
    " (with a new file of the same permissions: the file a symbolic link names is replaced, other hard links keep "
    "the old one)";

class OutputFile {
public:
    // `path` "-" is standard output. Throws InputError when the path names a
    // folder or the input file `input` (may be empty), when an existing file
    // would be replaced without `replace`, or when it cannot be created.
    OutputFile(const std::string& path, bool replace, const std::string& input = "");
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws InputError with the system's reason.
    void write(const void* bytes, size_t size);
    // Flushes, closes and moves the temporary file into place.
    void commit();

    // How messages name the output: its path or "standard output".
    std::string name() const;
    // True for standard output, a device or a FIFO: what is written stays there.
    bool direct() const { return temporary_.empty(); }

private:
    [[noreturn]] void fail(int error);

    std::string path_;       // as the user gave it
    std::string target_;     // the file the temporary one replaces
    std::string temporary_;  // empty when written directly
    FILE* file_ = nullptr;
    bool isStdout_ = false;
    bool committed_ = false;
};

}  // namespace zul
