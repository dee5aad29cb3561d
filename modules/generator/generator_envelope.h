// Turns one envelope definition into its per-sample table.
#pragma once
#include <cstdint>

#include "modules/generator/generator.h"

namespace kel {

// Builds envelope j (0..15; 15 is the custom wave) for the given row length.
// An absent definition leaves the envelope without a table.
void buildEnvelope(Envelope& envelope, int j, const EnvelopeDefinition& definition, int32_t rowFrames);

}  // namespace kel
