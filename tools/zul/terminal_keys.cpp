/*
 * Turns the bytes a terminal sends into key presses. While a TerminalKeys lives, standard input
 * delivers bytes unbuffered; read waits for some, joins them to those held back earlier and passes
 * the complete part to parseKeys, which keeps no state between calls.
 */
#include "tools/zul/terminal_keys.h"

#include <cstring>

#ifndef _WIN32
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace zul {

namespace {

// The index is the track number, so 'r' follows 'p' directly as track 26; q is left out because it
// stops.
constexpr char kTrackKeys[kKeyedTracks + 1] = "0123456789abcdefghijklmnoprstuvwxyz";

}  // namespace

char trackKey(int track) { return track >= 0 && track < kKeyedTracks ? kTrackKeys[track] : 0; }

std::vector<KeyPress> parseKeys(const std::string& bytes) {
    std::vector<KeyPress> keys;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // strchr also finds the closing NUL, so without the test a zero byte would count as track
        // 35.
        const char* track = c != 0 ? std::strchr(kTrackKeys, c) : nullptr;
        if (c == ' ') keys.push_back({Key::Pause});
        else if (c == '\r' || c == '\n' || c == 'q' || c == 4 || c == 3) keys.push_back({Key::Stop});
        else if (track != nullptr) keys.push_back({Key::Track, static_cast<int>(track - kTrackKeys)});
        else if (c == 27 && i + 2 < bytes.size() && bytes[i + 1] == '[') {
            if (bytes[i + 2] == 'D') keys.push_back({Key::Back});
            if (bytes[i + 2] == 'C') keys.push_back({Key::Forward});
            // The whole sequence is skipped even if it is no arrow. Page Up often arrives as ESC [
            // 5 ~, and its 5 would otherwise toggle track 5.
            i += 2;
        }
    }
    return keys;
}

#ifndef _WIN32

struct TerminalKeys::Saved {
    termios settings;
};

TerminalKeys::TerminalKeys() : saved_(new Saved) {
    tcgetattr(STDIN_FILENO, &saved_->settings);
    termios keys = saved_->settings;
    // Ctrl-C still signals; it also arrives as a key if the signal is held.
    keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at 0 a read returns at once, even with nothing; the waiting is left to poll.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

TerminalKeys::~TerminalKeys() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
    delete saved_;
}

std::vector<KeyPress> TerminalKeys::read(int milliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, milliseconds) <= 0) return {};
    char buffer[64];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero bytes alone may just mean that no key is there, so the hang-up is tested as well.
    if (got == 0 && (input.revents & POLLHUP)) return {{Key::Stop}};
    if (got <= 0) return {};
    pending_.append(buffer, static_cast<size_t>(got));
    // An escape sequence cut by the read waits for its end.
    size_t keep = pending_.size();
    const size_t escape = pending_.rfind('\x1b');
    // For "ab" followed by ESC [, keep is 2, and the last two bytes wait for the third. A lone
    // Escape is held in the same way until more bytes come.
    if (escape != std::string::npos && pending_.size() - escape < 3) keep = escape;
    const std::vector<KeyPress> keys = parseKeys(pending_.substr(0, keep));
    pending_.erase(0, keep);
    return keys;
}

#else

// zul play reads no single keys from a Windows console.
struct TerminalKeys::Saved {};
TerminalKeys::TerminalKeys() : saved_(nullptr) {}
TerminalKeys::~TerminalKeys() = default;
std::vector<KeyPress> TerminalKeys::read(int) { return {{Key::Stop}}; }

#endif

}  // namespace zul
