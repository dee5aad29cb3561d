#include "tools/zul/stop_signals.h"

#include <signal.h>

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
struct sigaction previousInt, previousTerm;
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
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}
#endif

bool StopSignals::requested() const { return stopRequested != 0; }

}  // namespace zul
