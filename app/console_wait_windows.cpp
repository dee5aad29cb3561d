// The stop request of `zul play` on Windows: Enter in the console, the end of
// piped or redirected input, or Ctrl-C / Ctrl-Break / closing the console.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "app/console_wait.h"

namespace kel {

namespace {

// Set by the console's control handler, which Windows runs on a thread of its own.
std::atomic<bool> gControlEvent{false};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    gControlEvent = true;
    return TRUE;
}

// Console input: true once Enter, Ctrl-D or Ctrl-Z is pressed; waits at most
// `milliseconds` for a key.
bool consoleAsksToStop(HANDLE input, int milliseconds) {
    if (WaitForSingleObject(input, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return false;
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (!ReadConsoleInputA(input, records, 16, &got)) return true;
    for (DWORD k = 0; k < got; ++k) {
        if (records[k].EventType != KEY_EVENT || !records[k].Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
        if (key.wVirtualKeyCode == VK_RETURN || key.uChar.AsciiChar == 4 || key.uChar.AsciiChar == 26) return true;
    }
    return false;
}

// A pipe, a file or a device: true once a line feed has come, the input has
// ended or it cannot be read. An empty pipe is waited on for `milliseconds`.
bool streamAsksToStop(HANDLE input, int milliseconds) {
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return true;  // writer gone
        if (available == 0) {
            Sleep(static_cast<DWORD>(milliseconds));
            return false;
        }
    }
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr) || got == 0) return true;
    return std::memchr(buffer, '\n', got) != nullptr;
}

}  // namespace

void waitForStopRequest(const std::function<bool()>& tick, int tickMilliseconds) {
    gControlEvent = false;
    SetConsoleCtrlHandler(onControl, TRUE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
    const bool readable = input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) != FILE_TYPE_UNKNOWN;
    while (!gControlEvent && readable) {
        if (console ? consoleAsksToStop(input, tickMilliseconds) : streamAsksToStop(input, tickMilliseconds)) break;
        if (tick && !tick()) break;
    }
    SetConsoleCtrlHandler(onControl, FALSE);
}

}  // namespace kel
