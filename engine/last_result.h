// Remembers the last result of a pure function so that a repeated argument
// costs a compare instead of a call. Arguments are compared by their bit
// patterns, never with == (which would take -0 for 0 and never match a NaN),
// so a hit returns exactly what the call would have returned.
#pragma once
#include <cstdint>
#include <cstring>

namespace kel {

inline uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The last result of f for up to two arguments, keyed by their bits.
template <typename Result>
class LastResult {
public:
    template <typename F>
    Result operator()(double x, F f) {
        return lookup(bitsOf(x), 0, [&] { return f(x); });
    }
    template <typename F>
    Result operator()(double x, float y, F f) {
        return lookup(bitsOf(x), bitsOf(y), [&] { return f(x, y); });
    }

private:
    template <typename Compute>
    Result lookup(uint64_t key, uint32_t key2, Compute compute) {
        if (!filled_ || key != key_ || key2 != key2_) {
            value_ = compute();
            key_ = key;
            key2_ = key2;
            filled_ = true;
        }
        return value_;
    }

    uint64_t key_ = 0;
    uint32_t key2_ = 0;
    bool filled_ = false;
    Result value_{};
};

}  // namespace kel
