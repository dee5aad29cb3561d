#include "app/console_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kel {

namespace {

// Written by the signal handler; the wait polls its read end.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Input that never ends and has no line feed (a device such as /dev/zero) is
// read again only after this pause, so that waiting for it costs no processor.
constexpr int kInputPauseMilliseconds = 100;

enum class Input { Stop, Nothing, OtherBytes };

// Stop once standard input has given a line feed, ended or failed.
Input readInput() {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) return errno != EINTR && errno != EAGAIN ? Input::Stop : Input::Nothing;
    if (got == 0 || std::memchr(buffer, '\n', static_cast<size_t>(got)) != nullptr) return Input::Stop;
    return Input::OtherBytes;
}

}  // namespace

void waitForStopRequest(const std::function<bool()>& tick, int tickMilliseconds) {
    if (pipe(signalPipe) != 0) signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[1] >= 0) fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previousInt {}, previousTerm {};
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);

    bool inputPaused = false;
    for (;;) {
        // A negative descriptor is skipped by poll: the input rests.
        pollfd fds[2] = {{inputPaused ? -1 : STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const int timeout = inputPaused && !tick ? kInputPauseMilliseconds : tick ? tickMilliseconds : -1;
        const int ready = poll(fds, signalPipe[0] >= 0 ? 2 : 1, timeout);
        inputPaused = false;
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            if (fds[1].revents) break;
            if (fds[0].revents & POLLNVAL) break;  // no standard input at all
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const Input input = readInput();
                if (input == Input::Stop) break;
                inputPaused = input == Input::OtherBytes;
            }
        }
        if (tick && !tick()) break;
    }

    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    for (int& fd : signalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace kel
