/*
 * Forks and executes a program with its standard streams redirected, then lets a test feed it,
 * signal it, wait for it and read what it wrote. Output goes to temporary files, not pipes, so a
 * talkative child never blocks on an unread pipe and its output can be read while it runs. A
 * positive pid_ means a child still to be reaped; wait and the destructor both rely on that.
 * BusyCores separately forks processes that only burn processor time.
 */
#include "tests/app/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kel::test {

namespace {

std::string temporaryPath(const char* what) {
    // The process id and the serial together keep names apart between test processes and between
    // children of one process.
    static std::atomic<int> serial{0};
    return "/tmp/kelvatry_child_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + what;
}

}  // namespace

// A file that cannot be opened reads as an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment)
    : outputPath_(temporaryPath("out")), errorsPath_(temporaryPath("err")) {
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        const std::string entry = *v;
        const std::string name = entry.substr(0, entry.find('='));
        // Variables named in the map are left out here and added below only if not empty, so
        // {"DISPLAY", ""} removes DISPLAY.
        if (environment.count(name) == 0) variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) variables.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // envp points into the strings of variables, which must not change from here until execve.
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeEnds[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(pipeEnds[0]);
        // If the child kept this write end, it would hold its own input open and never see its
        // end.
        close(pipeEnds[1]);
        close(out);
        close(err);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test; wait then reports 127.
        _exit(127);
    }
    close(pipeEnds[0]);
    close(out);
    close(err);
    input_ = pipeEnds[1];
    // A child that has already exited must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (pid_ > 0) {
        // wait sets pid_ to -1 once it has reaped the child, so a process id the system may have
        // reused is not killed here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(outputPath_.c_str());
    std::remove(errorsPath_.c_str());
}

void ChildProcess::writeInput(const std::string& text) {
    if (input_ >= 0) [[maybe_unused]] const ssize_t written = write(input_, text.data(), text.size());
}

void ChildProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void ChildProcess::signal(int number) {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) kill(pid_, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll, and it comes before the deadline check, so even a zero
        // timeout looks at the child once.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Death by a signal gives the same empty result as a timeout.
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string ChildProcess::output() const { return readWholeFile(outputPath_); }
std::string ChildProcess::errors() const { return readWholeFile(errorsPath_); }

BusyCores::BusyCores(int count) {
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Ends by itself should the test never come back for it.
            alarm(20);
            // volatile keeps the compiler from dropping the counting.
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) pids_.push_back(pid);
    }
}

BusyCores::~BusyCores() {
    // All are killed before any is waited for, so the load ends at once.
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
}

}  // namespace kel::test
