#include "tools/zul/stop_signals.h"

#include <signal.h>

namespace zul {

namespace {

volatile sig_atomic_t stopRequested = 0;
struct sigaction previousInt, previousTerm;

void onStopSignal(int) { stopRequested = 1; }

}  // namespace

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

bool StopSignals::requested() const { return stopRequested != 0; }

}  // namespace zul
