// The Filter (type 2): a mono biquad whose coefficients come from the
// process-wide FilterTable, selected by kind, frequency and resonance bytes.
#pragma once
#include <cstdint>

#include "engine/module.h"
#include "modules/effects/filter_table.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kFilterKind;
extern const ModuleDescription kFilterDescription;

enum FilterByte : int { FilterKindByte, FilterFrequency, FilterResonance, FilterByteCount };

// Selector bytes that no row has set keep their created value 0: a low-pass
// at frequency index 0 with resonance index 0, inside the table.
struct Filter : Module {
    uint8_t kind = LowPass;
    uint8_t frequencyIndex = 0;
    uint8_t resonanceIndex = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const FilterTable* table = nullptr;
};

}  // namespace kel
