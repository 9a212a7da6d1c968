// Pieces, the fall-speed table, the two player records and the rules of a 10 x 22 field.
#ifndef ZELTO_GAME_PLAYFIELD_H
#define ZELTO_GAME_PLAYFIELD_H

#include <stdint.h>

struct BITMAP;

enum {
    FIELD_COLUMNS = 10,
    FIELD_ROWS = 22,
    PIECE_COUNT = 7,
    ROTATION_COUNT = 4,
    FALL_TABLE_SIZE = 15,
    PLAYER_COUNT = 2,
    CELL_PIXELS = 19,
    FIELD_WIDTH = FIELD_COLUMNS * CELL_PIXELS,   // 190
    FIELD_HEIGHT = FIELD_ROWS * CELL_PIXELS,     // 418
    BOX_WIDTH = 114,
    BOX_HEIGHT = 190,
    EMPTY_CELL = -1,
    FORCE_REDRAW = -2,
    START_COLUMN = 3,
    START_ROW = -2,
    ROWS_PER_LEVEL = 10
};

// One piece: an occupancy mask of a 4 x 4 box per rotation (bit i is box
// column i % 4, box row i / 4; the next rotation is a quarter turn clockwise)
// and the colour of its blocks.
struct PIECE_SHAPE {
    int32_t masks[ROTATION_COUNT];
    int32_t colour;
};

// One player's game, layout, keys and repeat delays.
struct PLAYER_STATE {
    int32_t field_x;
    int32_t field_y;
    int32_t box_x;
    int32_t box_y;
    BITMAP *field_back;     // 190 x 418 darkened background under the field
    BITMAP *box_back;       // 114 x 190 darkened background under the info box
    int32_t playing;        // 1 while this player's game runs
    int32_t score;
    int32_t level;
    int32_t lines_done;
    int32_t lines_left;
    int32_t piece_x;
    int32_t piece_y;
    int32_t piece;
    int32_t next_piece;
    int32_t rotation;
    int32_t cells[FIELD_COLUMNS][FIELD_ROWS];   // settled blocks, -1 empty
    int32_t shown[FIELD_COLUMNS][FIELD_ROWS];   // what the screen shows, -2 forces a redraw
    int32_t key_down;       // key codes in the game's numbering, 0 = none
    int32_t key_left;
    int32_t key_right;
    int32_t key_rotate_cw;
    int32_t key_rotate_ccw;
    int32_t x_speed;        // ticks between sideways moves
    int32_t y_speed;        // ticks between soft-drop steps
    int32_t rotate_speed;   // ticks between rotations
};

extern PIECE_SHAPE piece_shapes[PIECE_COUNT];
extern int32_t fall_table[FALL_TABLE_SIZE];
extern PLAYER_STATE players[PLAYER_COUNT];

// Fills piece_shapes and fall_table, and the end credits' starfield tables.
void build_tables(void);

// Ticks between two gravity steps at a level (levels above 14 fall as level 14).
int gravity_delay(int level);

// A random piece: the game's generator modulo 7.
int choose_piece(void);

// Prepares both records for a new game, or on resume refreshes layout and keys only.
void setup_players(int player_count, int level, int height);

// 0 when the piece fits at box position (x, y), -1 when it does not.
int test_piece_fits(int p, int x, int y, int piece, int rotation);
void stamp_piece(int p, int x, int y, int piece, int rotation);
void erase_piece(int p, int x, int y, int piece, int rotation);
int clear_full_lines(int p);
void remove_line(int p, int row);
void clear_grid(int p);

// The record of what the screen shows.
void fill_shown_grid(int p, int value);
void copy_grid_to_shown(int p);

#endif
