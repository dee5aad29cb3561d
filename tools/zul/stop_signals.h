// The signals that would end a long piece of work: while a StopSignals lives
// they only set a flag, which the work checks between steps so that it can
// stop with its output in order (no temporary file left behind). Ctrl-C
// (SIGINT) and SIGTERM, and where the system has them, a hang-up (SIGHUP),
// Ctrl-\ (SIGQUIT), the CPU time limit (SIGXCPU), timers and the user
// signals. A write past the file-size limit (SIGXFSZ) or into a closed pipe
// (SIGPIPE) fails as a write instead, with its error.
#pragma once

namespace zul {

class StopSignals {
public:
    StopSignals();   // installs the handlers
    ~StopSignals();  // restores the previous ones
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once any of the signals has arrived.
    bool requested() const;
};

}  // namespace zul
