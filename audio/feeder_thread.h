// The feeder's thread, one per platform: started at the highest priority the
// platform grants this process, and waited for at the stop.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/error_text.h"

namespace kel {

class FeederThread {
public:
    FeederThread() = default;
    FeederThread(const FeederThread&) = delete;
    FeederThread& operator=(const FeederThread&) = delete;

    // Runs body(context) on a new thread. False, with the reason, if the
    // platform starts none.
    bool start(void (*body)(void*), void* context, ErrorText& error);

    // Returns once the thread has ended. `running` is the flag the body
    // clears as it leaves its loop.
    void join(const std::atomic<uint8_t>& running);

    bool joinable() const { return handle_ != nullptr; }

    // What the new thread runs: the platform's set-up, then the body.
    static void run(void* self);

private:

    void (*body_)(void*) = nullptr;
    void* context_ = nullptr;
    void* handle_ = nullptr;  // the platform's thread object while one exists
};

// Suspends the calling thread for about `milliseconds`.
void sleepMilliseconds(int milliseconds);

}  // namespace kel
