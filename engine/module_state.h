// A module's running state as bytes, so that a song can be put back where it
// was: everything that set, reset and render change (parameters, phases,
// positions, delay lines), and nothing that init derives from the image or
// the shared tables (envelope samples, table pointers), which a load of the
// same image gives again. Each module type lists its fields once, in a
// function template that serves both directions: Io is a StateWriter or a
// StateReader.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/module.h"

namespace kel {

class StateWriter {
public:
    static constexpr bool writing = true;
    explicit StateWriter(std::vector<uint8_t>& out) : out_(out) {}

    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        append(&v, sizeof v);
    }
    // A line of samples, without its trailing zeros: lines are cleared at
    // reset and mostly written only as far as the longest delay used.
    void line(const float* samples, size_t count) {
        size_t used = count;
        while (used > 0 && isPositiveZero(samples[used - 1])) --used;
        const uint64_t stored = used;
        value(stored);
        append(samples, used * sizeof(float));
    }

private:
    static bool isPositiveZero(float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits == 0;
    }
    void append(const void* bytes, size_t count) {
        const auto* from = static_cast<const uint8_t*>(bytes);
        out_.insert(out_.end(), from, from + count);
    }
    std::vector<uint8_t>& out_;
};

class StateReader {
public:
    static constexpr bool writing = false;
    StateReader(const uint8_t* bytes, size_t count) : at_(bytes), end_(bytes + count) {}

    template <typename T>
    void value(T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        take(&v, sizeof v);
    }
    void line(float* samples, size_t count) {
        uint64_t stored = 0;
        value(stored);
        if (stored > count) {
            ok_ = false;
            return;
        }
        take(samples, static_cast<size_t>(stored) * sizeof(float));
        std::fill(samples + stored, samples + count, 0.0f);
    }
    // Marks the state as not one of this object's (a position beyond its line, say).
    void fail() { ok_ = false; }
    // True when every read found its bytes and nothing is left over.
    bool complete() const { return ok_ && at_ == end_; }

private:
    void take(void* into, size_t count) {
        if (!ok_ || static_cast<size_t>(end_ - at_) < count) {
            ok_ = false;
            return;
        }
        std::memcpy(into, at_, count);
        at_ += count;
    }
    const uint8_t* at_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Saving and restoring the state of one module type's objects. restore
// expects an object of the same song (the same image, timing and attached
// sounds) and returns false, leaving the object in an unspecified state,
// when the bytes are not a state of such an object.
struct ModuleStateOps {
    const ModuleKind* kind;
    void (*save)(const Module* module, std::vector<uint8_t>& out);
    bool (*restore)(Module* module, const uint8_t* bytes, size_t count);
};

// The state operations of `kind`, or null for a kind without them (the real
// module types all have them; see modules/module_states.cpp).
const ModuleStateOps* moduleStateOps(const ModuleKind* kind);

// The state operations of a type whose fields a stateless generic lambda
// lists: Visit{}(object, io) with a const object and a StateWriter to save,
// a mutable object and a StateReader to restore.
template <typename Object, typename Visit>
constexpr ModuleStateOps visitedState(const ModuleKind* kind) {
    return {kind,
            [](const Module* module, std::vector<uint8_t>& out) {
                StateWriter writer(out);
                Visit{}(*static_cast<const Object*>(module), writer);
            },
            [](Module* module, const uint8_t* bytes, size_t count) {
                StateReader reader(bytes, count);
                Visit{}(*static_cast<Object*>(module), reader);
                return reader.complete();
            }};
}

}  // namespace kel
