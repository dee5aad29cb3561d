#include "app/credits.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/console_wait.h"

namespace kel {

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

}  // namespace

void showCredits() {
    // SDL shows the box from a child process it forks; without a display
    // there is nothing to show it on, so do not fork for nothing.
    if (hasDisplay() && SDL_ShowSimpleMessageBox(0, kCreditsCaption, kCreditsBody, nullptr) == 0) return;

    std::printf("%s\n\n%s\n", kCreditsCaption, kCreditsBody);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) std::fprintf(stderr, "(Enter stops the music.)\n");
    waitForStopRequest();
}

}  // namespace kel
