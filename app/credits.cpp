#include "app/credits.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>

#include "app/console_wait.h"

namespace kel {

void showCredits() {
    // Fails within milliseconds where there is no display.
    if (SDL_ShowSimpleMessageBox(0, kCreditsCaption, kCreditsBody, nullptr) == 0) return;

    std::printf("%s\n\n%s\n", kCreditsCaption, kCreditsBody);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) std::fprintf(stderr, "(Enter stops the music.)\n");
    waitForStopRequest();
}

}  // namespace kel
