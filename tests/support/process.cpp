/*
 * Each run gets three files in a temporary directory, one per standard stream: the input is
 * written first, the shell redirects to them, and both outputs are read back before everything is
 * removed.
 */
#include "tests/support/process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kel::test {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

ProcessResult runProcess(const std::string& command, const std::string& input) {
    // mkdtemp replaces the Xs in place, so this must be a writable array.
    char dir[] = "/tmp/kelvatry-process-XXXXXX";
    const std::string base = mkdtemp(dir) ? dir : "/tmp";
    const std::string in = base + "/in", out = base + "/out", err = base + "/err";
    writeFile(in, input);
    // The parentheses make the redirections cover every part of a command such as "a; b".
    const std::string line = "(" + command + ") <" + in + " >" + out + " 2>" + err;
    const int raw = std::system(line.c_str());
    ProcessResult result;
    result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
    // rmdir removes only an empty directory, so the files go first.
    rmdir(base.c_str());
    return result;
}

}  // namespace kel::test
