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

// Presses a key and waits for what it does to show: the screen changes from
// the shot taken before (a loaded machine may take seconds) and then comes to
// rest. Gives the still screen.
inline IMAGE press_and_settle(GAME *game, const char *keysym, int hold_ms = 80, int timeout_ms = 20000)
{
    IMAGE before = take_screenshot(game);
    press_key(game, keysym, hold_ms);
    IMAGE changed;
    wait_for_screen_change(game, before, 20, timeout_ms, &changed);
    return settle(game);
}

// From the main menu: Esc opens the quit dialog, Down and Enter quit. The
// fade, the quit sound and the wait before the credits take their time on a
// busy machine, so Esc is held now and then until the credits have ended and
// the program with them. Gives the exit status (-1 when it never ended).
inline int quit_through_credits(GAME *game, int timeout_ms = 60000)
{
    press_and_settle(game, "Escape");
    press_and_settle(game, "Down");
    press_key(game, "Return");
    for (long long end = now_ms() + timeout_ms; now_ms() < end;) {
        pause_ms(game, 1000);
        if (!is_game_running(game))
            break;
        press_key(game, "Escape", 200);
    }
    return wait_for_exit(game, 5000);
}

#endif
