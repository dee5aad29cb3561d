// Every module type there is, once: its name and its type code. A new type
// is its own files under modules/ (which declare k<Name>Kind and
// k<Name>Description) plus one line here; the engine's catalogue, the
// descriptions and the ModuleType codes are all made from this list.
#pragma once

// X(Name, code) for every type, in code order.
#define KELVATRY_FOR_EACH_MODULE_TYPE(X) \
    X(Generator, 0)                      \
    X(Shaper, 1)                         \
    X(Filter, 2)                         \
    X(Delay, 3)                          \
    X(Sampler, 4)                        \
    X(Reverb, 5)                         \
    X(Chorus, 6)                         \
    X(Gate, 7)
