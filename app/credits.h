// The piece's title and credits, shown while the music plays.
#pragma once

namespace kel {

inline constexpr char kCreditsCaption[] = "Kelvatry";
inline constexpr char kCreditsBody[] =
    "Created by\n"
    "        Tessamir\n"
    "\n"
    "Generators and effects made by\n"
    "        Brovalk";

// Shows the credits and returns when the user dismisses them: a message box
// with one OK button on a desktop; without one, the caption and body on
// standard output, then a wait for Enter, end of input or Ctrl-C.
void showCredits();

}  // namespace kel
