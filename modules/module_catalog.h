// The module types there are: their codes and the catalogue the engine
// creates them from. A type is its own files under modules/ plus one entry
// here and in module_descriptions.cpp.
#pragma once
#include <cstdint>

#include "engine/module.h"

namespace kel {

enum class ModuleType : uint8_t {
    Generator = 0,
    Shaper = 1,
    Filter = 2,
    Delay = 3,
    Sampler = 4,
    Reverb = 5,
    Chorus = 6,
    Gate = 7,
};

}  // namespace kel
