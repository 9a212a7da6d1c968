// Harness flows shared by end-to-end tests: from a start to the game's graphics mode.
#include "harness.h"

#include <stdio.h>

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
