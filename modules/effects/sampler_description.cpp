// The Sampler's row, byte by byte, for people and tools.
#include "modules/effects/sampler.h"

namespace kel {

namespace {

// The single entry stands for SamplerKey and the size comes from SamplerByteCount. 255 is
// described as the byte that changes nothing, which is why the keys end at 254.
constexpr ByteDescription kBytes[SamplerByteCount] = {
    {"key", "which sound plays",
     "0 stops the sound; 1-254 stops it and starts the sound with this key from its start, once, one sample a frame "
     "(silence when no sound has the key); the `initial` row is ignored (row 0 of the first position plays)",
     nullptr, "key", "0 stop, 1-254 key", kNoNeutral, "the sound plays on", false},
};

}  // namespace

// The braces give one fixed byte and none per voice. In the example the starts on rows 0, 4, 8 and
// 12 each cut whatever is left of the sound before, and the 0 on row 14 ends the last one after
// two rows.
const ModuleDescription kSamplerDescription = {
    &kSamplerKind,
    4,
    "sampler",
    false,
    {0, SamplerByteCount, 0},
    ModuleFlags::Source,
    "plays stored 16-bit sounds, started by a key byte; the image carries no sounds (zul reads them from "
    "the files that the source's sample KEY \"FILE\" lines or --sample KEY=FILE name)",
    kBytes,
    SamplerByteCount,
    "a one-shot on every fourth row",
    "module drums Sampler\n"
    "  #       key\n"
    "  initial   0\n"
    "  pattern hits\n"
    "     0: 1\n"
    "     1: .\n"
    "     2: .\n"
    "     3: .\n"
    "     4: 1\n"
    "     5: .\n"
    "     6: .\n"
    "     7: .\n"
    "     8: 1\n"
    "     9: .\n"
    "    10: .\n"
    "    11: .\n"
    "    12: 1\n"
    "    13: .\n"
    "    14: 0\n"
    "    15: .\n",
    "Reads no data block. Without attached sounds it is silent.",
};

}  // namespace kel
