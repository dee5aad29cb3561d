#pragma once

namespace kel {

// Raises the calling thread's scheduling priority as far as the platform
// lets this process, and carries on quietly where it does not.
void raiseThreadPriority();

}  // namespace kel
