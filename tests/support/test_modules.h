// Small module types for engine tests, independent of the real synthesiser.
//  type 0, Tone: a source; row byte 0 sets its level (byte x 100), and it
//          writes that level to every frame.
//  type 1, Amp: a mono effect; row byte 0 sets its gain (byte / 16).
//  type 5, Split: a stereo effect; writes (input, -input) pairs.
// Every set and render is logged as "<id>:set:<byte0>" and "<id>:render:<frames>",
// where id is the first byte of the module's ModuleData block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/module.h"

namespace kel::test {

const ModuleCatalog& testCatalog();

// The test kinds with one real kind in the place of its code.
class CatalogWith {
public:
    CatalogWith(uint8_t code, const ModuleKind& kind);
    CatalogWith(const CatalogWith&) = delete;
    CatalogWith& operator=(const CatalogWith&) = delete;
    operator const ModuleCatalog&() const { return catalog_; }

private:
    std::vector<const ModuleKind*> kinds_;
    ModuleCatalog catalog_;
};
std::vector<std::string>& moduleLog();

}  // namespace kel::test
