// Runs a command line through the shell and collects what it printed.
#pragma once
#include <string>

namespace kel::test {

struct ProcessResult {
    int status = -1;  // exit status, or -1 if the process did not exit normally
    std::string out;
    std::string err;
};

// `command` is passed to /bin/sh; `input` (if not empty) is fed to its stdin.
ProcessResult runProcess(const std::string& command, const std::string& input = "");

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace kel::test
