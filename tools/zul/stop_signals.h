// Ctrl-C (SIGINT) and SIGTERM during a long piece of work: while a
// StopSignals lives they only set a flag, which the work checks between steps
// so that it can stop with its output in order.
#pragma once

namespace zul {

class StopSignals {
public:
    StopSignals();   // installs the handlers
    ~StopSignals();  // restores the previous ones
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once either signal has arrived.
    bool requested() const;
};

}  // namespace zul
