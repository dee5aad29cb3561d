#include <chrono>
#include <system_error>
#include <thread>

#include "audio/feeder_thread.h"
#include "audio/thread_priority.h"

namespace kel {

void FeederThread::run(void* self) {
    raiseThreadPriority();
    auto* thread = static_cast<FeederThread*>(self);
    thread->body_(thread->context_);
}

bool FeederThread::start(void (*body)(void*), void* context, ErrorText& error) {
    body_ = body;
    context_ = context;
    try {
        handle_ = new std::thread(run, static_cast<void*>(this));
    } catch (const std::system_error& e) {
        error = "cannot start the feeder thread: ";
        error += e.what();
        return false;
    }
    return true;
}

void FeederThread::join(const std::atomic<uint8_t>&) {
    // Joined rather than polled through the flag: the stop takes at most one
    // 5 ms poll, and a stop right after the start also waits for a feeder
    // that has not yet set the flag.
    auto* thread = static_cast<std::thread*>(handle_);
    if (thread == nullptr) return;
    thread->join();
    delete thread;
    handle_ = nullptr;
}

void sleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace kel
