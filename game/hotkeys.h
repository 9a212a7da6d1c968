// In-game hot keys, the F9 pause and the game-over flow with hall-of-fame entry.
#ifndef ZELTO_GAME_HOTKEYS_H
#define ZELTO_GAME_HOTKEYS_H

// The game-over dialog's list and the pause notice.
extern char *score_items[];
extern char *pause_items[];

// Serves at most one buffered key per pass of the play loop.
void poll_hot_keys(int player_count);
// Acts on one key value as readkey gives it; paused is -1 from inside the pause.
void handle_hot_key(int player_count, int pressed, int paused);
// Hides the fields until F9 is pressed again; music and hot keys go on.
void pause_game(int player_count);
// Covers every cell of each field in play with a random block, hiding the game.
void hide_playing_fields(int player_count);
// The last stage of a game: scores, a key, and high scores into the hall of fame.
void run_game_over(int player_count);

#endif
