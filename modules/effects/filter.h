// The Filter (type 2): a mono biquad whose coefficients come from the
// process-wide FilterTable, selected by kind, frequency and resonance bytes.
#pragma once
#include "engine/module.h"

namespace kel {

extern const ModuleKind kFilterKind;

}  // namespace kel
