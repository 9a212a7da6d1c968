// Steps the menu end-to-end tests share: waiting for a still screen.
#ifndef ZELTO_TESTS_MENU_STEPS_H
#define ZELTO_TESTS_MENU_STEPS_H

#include "harness.h"

// Waits until the screen stops changing (a dialog is drawn, a fade is over)
// and gives the last screenshot, also when it still moves after timeout_ms.
inline IMAGE settle(GAME *game, int timeout_ms = 6000)
{
    IMAGE shot;
    if (!wait_for_screen_still(game, 250, timeout_ms, &shot) && shot.width == 0)
        shot = take_screenshot(game);
    return shot;
}

#endif
