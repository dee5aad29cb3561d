#include <windows.h>

#include "audio/feeder_thread.h"
#include "audio/windows_error.h"

namespace kel {

namespace {

DWORD WINAPI threadEntry(LPVOID self) {
    FeederThread::run(self);
    return 0;
}

}  // namespace

void FeederThread::run(void* self) {
    auto* thread = static_cast<FeederThread*>(self);
    thread->body_(thread->context_);
}

bool FeederThread::start(void (*body)(void*), void* context, ErrorText& error) {
    body_ = body;
    context_ = context;
    HANDLE thread = CreateThread(nullptr, 0, threadEntry, this, 0, nullptr);
    if (thread == nullptr) {
        error = "CreateThread failed with error ";
        appendWindowsErrorCode(error, GetLastError());
        return false;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    handle_ = thread;
    return true;
}

void FeederThread::join(const std::atomic<uint8_t>& running) {
    if (handle_ == nullptr) return;
    while (running.load()) Sleep(50);
    // A stop right after the start may come before the feeder has set the
    // flag: the handle makes sure it has ended before the buffer stops.
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

void sleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace kel
