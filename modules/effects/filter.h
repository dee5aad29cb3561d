// The Filter (type 2): a mono biquad whose coefficients come from the
// process-wide FilterTable, selected by kind, frequency and resonance bytes.
#pragma once
#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kFilterKind;
extern const ModuleDescription kFilterDescription;

enum FilterByte : int { FilterKindByte, FilterFrequency, FilterResonance, FilterByteCount };

}  // namespace kel
