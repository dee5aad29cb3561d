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

// True once standard input has given a line feed, ended or failed.
bool inputAsksToStop() {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) return errno != EINTR && errno != EAGAIN;
    return got == 0 || std::memchr(buffer, '\n', static_cast<size_t>(got)) != nullptr;
}

}  // namespace

void waitForStopRequest(const std::function<void()>& tick, int tickMilliseconds) {
    if (pipe(signalPipe) != 0) signalPipe[0] = signalPipe[1] = -1;
    if (signalPipe[1] >= 0) fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previousInt {}, previousTerm {};
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);

    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const int ready = poll(fds, signalPipe[0] >= 0 ? 2 : 1, tick ? tickMilliseconds : -1);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            if (fds[1].revents) break;
            if (fds[0].revents & POLLNVAL) break;  // no standard input at all
            if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && inputAsksToStop()) break;
        }
        if (tick) tick();
    }

    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    for (int& fd : signalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace kel
