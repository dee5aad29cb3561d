#pragma once
#include <stdexcept>
#include <string>

namespace zul {

// Bad input: the message is one sentence for stderr and the exit status is 1.
struct InputError : std::runtime_error {
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zul
