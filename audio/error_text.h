// Why the sound device or the feeder thread failed: a short text held in
// place, so that the player's one failure path links no string library.
// Text beyond the capacity is cut off.
#pragma once
#include <cstddef>

namespace kel {

class ErrorText {
public:
    static constexpr size_t kCapacity = 255;  // characters, besides the closing zero

    ErrorText& operator=(const char* text) {
        clear();
        return *this += text;
    }
    ErrorText& operator+=(const char* text) {
        while (*text != '\0' && length_ < kCapacity) text_[length_++] = *text++;
        text_[length_] = '\0';
        return *this;
    }
    void clear() {
        length_ = 0;
        text_[0] = '\0';
    }
    const char* c_str() const { return text_; }
    bool empty() const { return length_ == 0; }

private:
    char text_[kCapacity + 1] = {};
    size_t length_ = 0;
};

}  // namespace kel
