// Windows error codes as the system's own dialogs show them: 0x80070057.
#pragma once
#include <cstdint>

#include "audio/error_text.h"

namespace kel {

// Appends the code to `error`. Formatted by hand: printf's formatting code
// would double the program's own.
inline void appendWindowsErrorCode(ErrorText& error, uint32_t code) {
    char text[] = "0x00000000";
    for (int digit = 9; digit >= 2; --digit, code >>= 4) text[digit] = "0123456789ABCDEF"[code & 0xF];
    error += text;
}

}  // namespace kel
