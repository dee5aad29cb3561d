#include "tools/zul/stop_signals.h"

#include <signal.h>

#include <cstddef>
#include <iterator>

namespace zul {

namespace {

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

#ifdef _WIN32
// Windows has the C library's signal() only; the console's Ctrl-C arrives as
// SIGINT.
using Handler = void (*)(int);
Handler previousInt, previousTerm;
#else
// Every signal whose default action ends the process and that a handler may
// catch, but for the two that end writes.
constexpr int kStopping[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};
constexpr int kFailingWrites[] = {SIGXFSZ, SIGPIPE};
struct sigaction previousStopping[std::size(kStopping)], previousFailingWrites[std::size(kFailingWrites)];
#endif

}  // namespace

#ifdef _WIN32
StopSignals::StopSignals() {
    stopRequested = 0;
    previousInt = signal(SIGINT, onStopSignal);
    previousTerm = signal(SIGTERM, onStopSignal);
}

StopSignals::~StopSignals() {
    signal(SIGINT, previousInt);
    signal(SIGTERM, previousTerm);
}
#else
StopSignals::StopSignals() {
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;  // a write in progress completes
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopping); ++i) sigaction(kStopping[i], &action, &previousStopping[i]);
    // Ignored, they leave the write to fail with EFBIG or EPIPE.
    action.sa_handler = SIG_IGN;
    for (size_t i = 0; i < std::size(kFailingWrites); ++i)
        sigaction(kFailingWrites[i], &action, &previousFailingWrites[i]);
}

StopSignals::~StopSignals() {
    for (size_t i = 0; i < std::size(kStopping); ++i) sigaction(kStopping[i], &previousStopping[i], nullptr);
    for (size_t i = 0; i < std::size(kFailingWrites); ++i)
        sigaction(kFailingWrites[i], &previousFailingWrites[i], nullptr);
}
#endif

bool StopSignals::requested() const { return stopRequested != 0; }

}  // namespace zul
