#pragma once
#include <functional>

namespace kel {

// Blocks until the user asks to stop from the terminal: a line on standard
// input, the end of it (Ctrl-D, or no input at all), or Ctrl-C (SIGINT; and
// SIGTERM). `tick`, if given, runs about every `tickMilliseconds` meanwhile;
// the wait also ends when it returns false. The previous signal handlers are
// back in place when it returns.
void waitForStopRequest(const std::function<bool()>& tick = {}, int tickMilliseconds = 100);

}  // namespace kel
