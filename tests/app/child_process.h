// Runs a program of the build as a child process: environment changes, a
// pipe on its standard input, standard output and error into files, and a
// wait that never outlasts its timeout (the child is killed then).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kel::test {

class ChildProcess {
public:
    // `environment`: variables to set; an empty value removes the variable.
    ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeInput(const std::string& text);
    void closeInput();
    void signal(int number);

    // The exit status, or nothing if the child did not exit normally in time.
    std::optional<int> wait(std::chrono::milliseconds timeout);

    std::string output() const;  // standard output so far
    std::string errors() const;  // standard error so far

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string outputPath_, errorsPath_;
};

// Keeps every core busy with spinning processes while it lives.
class BusyCores {
public:
    explicit BusyCores(int count);
    ~BusyCores();

private:
    std::vector<pid_t> pids_;
};

std::string readWholeFile(const std::string& path);

}  // namespace kel::test
