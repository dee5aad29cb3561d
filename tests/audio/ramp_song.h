// A song for stream tests: module 1 (type 0, "Ramp") writes a running frame
// count, wrapping at 30000, so a lost, repeated or misplaced block shows in
// the stream. Track 1 plays module 1; track 2 keeps module 2 (another Ramp,
// not routed) muted.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/module.h"

namespace kel::test {

const ModuleCatalog& rampCatalog();
std::vector<uint8_t> rampSong();

}  // namespace kel::test
