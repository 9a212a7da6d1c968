// Harness flows shared by end-to-end tests: a settings file, from a start to the game's graphics mode, and steps through its screens.
#include "harness.h"

#include <stdio.h>

std::string make_settings_file(const std::map<int, int> &changes)
{
    unsigned char bytes[27] = {82, 83, 85, 1, 19, 6, 8, 7, 1, 19, 82, 83, 85, 68, 69,
                               255, 255, 119, 64, 0, 0, 5, 2, 10, 5, 2, 10};
    for (const auto &change : changes)
        if (change.first >= 0 && change.first < (int)sizeof bytes)
            bytes[change.first] = (unsigned char)change.second;
    return std::string((const char *)bytes, sizeof bytes);
}

// Takes the game from its start to its exit by what it shows rather than by fixed delays. The
// terminal phase goes by text on the screen; once the window is up, the flows send X keys and
// compare screenshots, with settled_screen as the common resting point. When
// start_to_graphics_mode fails after the launch, the game is left running, so the caller still has
// to stop it.
bool start_to_graphics_mode(GAME *game, const GAME_OPTIONS &options, int depth_downs, int timeout_ms)
{
    if (!start_game(game, options))
        return false;
    if (!wait_for_text(game, "5. Exit", timeout_ms)) {
        fprintf(stderr, "harness: no colour-depth menu; the screen reads:\n%s\n", screen_text(game).c_str());
        return false;
    }
    for (int i = 0; i < depth_downs; i++)
        type_key(game, TERMINAL_DOWN);
    type_key(game, TERMINAL_ENTER);
    if (!wait_for_text(game, "Press any key to continue", timeout_ms)) {
        fprintf(stderr, "harness: start-up did not reach its key prompt; the screen reads:\n%s\n",
                screen_text(game).c_str());
        return false;
    }
    type_key(game, " ");
    if (!wait_for_window(game, timeout_ms)) {
        fprintf(stderr, "harness: no game window; the screen reads:\n%s\n", screen_text(game).c_str());
        return false;
    }
    return true;
}

IMAGE settled_screen(GAME *game, int timeout_ms)
{
    IMAGE shot;
    if (!wait_for_screen_still(game, 250, timeout_ms, &shot) && shot.width == 0)
        shot = take_screenshot(game);
    return shot;
}

IMAGE press_and_settle(GAME *game, const char *keysym, int hold_ms, int timeout_ms)
{
    IMAGE before = take_screenshot(game);
    press_key(game, keysym, hold_ms);
    IMAGE changed;
    // The result is not checked: a key that changes nothing costs the full timeout_ms and still
    // gives the settled screen.
    wait_for_screen_change(game, before, 20, timeout_ms, &changed);
    return settled_screen(game);
}

bool leave_score_dialog(GAME *game, const IMAGE &scores, int timeout_ms)
{
    IMAGE next;
    for (long long end = now_ms() + timeout_ms; now_ms() < end;) {
        press_key(game, "space");
        // The threshold of 2000 pixels keeps small changes inside the dialog from counting as
        // having left it.
        if (wait_for_screen_change(game, scores, 2000, 3000, &next))
            return true;
    }
    return false;
}

void confirm_quit(GAME *game)
{
    press_and_settle(game, "Escape");
    press_and_settle(game, "Down");
    press_key(game, "Return");
}

int leave_credits(GAME *game, int timeout_ms)
{
    // The fade, the quit sound and the wait before the credits take their
    // time on a busy machine.
    for (long long end = now_ms() + timeout_ms; now_ms() < end;) {
        pause_ms(game, 1000);
        if (!is_game_running(game))
            break;
        press_key(game, "Escape", 200);
    }
    return wait_for_exit(game, 5000);
}

int quit_through_credits(GAME *game, int timeout_ms)
{
    confirm_quit(game);
    return leave_credits(game, timeout_ms);
}
