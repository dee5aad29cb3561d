// The keys of zul play on a terminal: standard input without line editing or
// echo for as long as a TerminalKeys lives, read a key at a time.
#pragma once
#include <string>
#include <vector>

namespace zul {

enum class Key { Pause, Back, Forward, Track, Stop };

struct KeyPress {
    Key key;
    int track = 0;  // from 0, for Key::Track
};

// The key of each track: 0-9 for tracks 0 to 9, then the letters but q
// (a for track 10 … z for track 34).
constexpr int kKeyedTracks = 35;
// The track's key, or 0 for a track past the keys.
char trackKey(int track);

// Space pauses, the left and right arrows move, a track's key toggles it;
// Enter, q, Ctrl-D and Ctrl-C stop. Other bytes are ignored.
std::vector<KeyPress> parseKeys(const std::string& bytes);

class TerminalKeys {
public:
    TerminalKeys();   // switches standard input (a terminal) to single keys
    ~TerminalKeys();  // puts it back as it was
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // Waits at most `milliseconds` for keys; the keys pressed, if any. The
    // end of the input counts as Stop.
    std::vector<KeyPress> read(int milliseconds);

private:
    struct Saved;
    Saved* saved_;
    std::string pending_;  // an escape sequence not yet complete
};

}  // namespace zul
