// The rules of a field: piece tables, new-game set-up, fit test, stamping and row removal.
#include "playfield.h"
#include "credits.h"
#include "playloop.h"
#include "settings.h"

#include <stdlib.h>

PIECE_SHAPE piece_shapes[PIECE_COUNT];
int32_t fall_table[FALL_TABLE_SIZE];
PLAYER_STATE players[PLAYER_COUNT];

// Masks per rotation and block colour, as laid out in the 4 x 4 box.
static const PIECE_SHAPE shape_table[PIECE_COUNT] = {
    {{0x0F00, 0x2222, 0x00F0, 0x4444}, 5},   // four in a row
    {{0x0270, 0x0232, 0x0072, 0x0262}, 2},   // three with one under the middle
    {{0x0660, 0x0660, 0x0660, 0x0660}, 4},   // square
    {{0x0170, 0x0223, 0x0074, 0x0622}, 1},   // three with one under the left end
    {{0x0470, 0x0322, 0x0071, 0x0226}, 0},   // three with one under the right end
    {{0x0360, 0x4620, 0x3600, 0x0231}, 6},   // offset pairs, upper pair right
    {{0x0630, 0x2640, 0x6300, 0x1320}, 3},   // offset pairs, upper pair left
};

static const int32_t fall_values[FALL_TABLE_SIZE] = {
    6, 15, 23, 30, 36, 41, 44, 48, 51, 53, 55, 56, 57, 58, 59
};

void build_tables(void)
{
    for (int i = 0; i < PIECE_COUNT; i++)
        piece_shapes[i] = shape_table[i];
    for (int i = 0; i < FALL_TABLE_SIZE; i++)
        fall_table[i] = fall_values[i];
    build_star_tables();
}

int gravity_delay(int level)
{
    if (level > FALL_TABLE_SIZE - 1)
        level = FALL_TABLE_SIZE - 1;
    if (level < 0)
        level = 0;
    return 60 - fall_table[level];
}

int choose_piece(void)
{
    return (int)(random() % PIECE_COUNT);
}

static bool is_inside_field(int c, int r)
{
    return c >= 0 && c < FIELD_COLUMNS && r >= 0 && r < FIELD_ROWS;
}

// The field cells a piece covers, in the order of its mask bits 0..15.
struct PIECE_CELLS {
    int count;
    int column[16];
    int row[16];
};

static PIECE_CELLS find_piece_cells(int x, int y, int piece, int rotation)
{
    PIECE_CELLS cells = {};
    int32_t mask = piece_shapes[piece].masks[rotation];
    for (int i = 0; i < 16; i++) {
        if (mask & (1 << i)) {
            cells.column[cells.count] = x + i % 4;
            cells.row[cells.count] = y + i / 4;
            cells.count++;
        }
    }
    return cells;
}

int test_piece_fits(int p, int x, int y, int piece, int rotation)
{
    const PLAYER_STATE *player = &players[p];
    PIECE_CELLS covered = find_piece_cells(x, y, piece, rotation);
    for (int k = 0; k < covered.count; k++) {
        int c = covered.column[k];
        int r = covered.row[k];
        if (c < 0 || c >= FIELD_COLUMNS)
            return -1;
        if (r >= FIELD_ROWS)
            return -1;
        if (r < 0)
            continue;   // above the field: free, whatever its position
        if (player->cells[c][r] >= 0)
            return -1;
    }
    return 0;
}

// Writes value into every cell of the field that the piece covers.
static void write_piece(int p, int x, int y, int piece, int rotation, int32_t value)
{
    PLAYER_STATE *player = &players[p];
    PIECE_CELLS covered = find_piece_cells(x, y, piece, rotation);
    for (int k = 0; k < covered.count; k++) {
        int c = covered.column[k];
        int r = covered.row[k];
        if (is_inside_field(c, r))
            player->cells[c][r] = value;
    }
}

void stamp_piece(int p, int x, int y, int piece, int rotation)
{
    write_piece(p, x, y, piece, rotation, piece_shapes[piece].colour);
}

void erase_piece(int p, int x, int y, int piece, int rotation)
{
    write_piece(p, x, y, piece, rotation, EMPTY_CELL);
}

static bool is_row_full(const PLAYER_STATE *player, int r)
{
    for (int c = 0; c < FIELD_COLUMNS; c++)
        if (player->cells[c][r] < 0)
            return false;
    return true;
}

int clear_full_lines(int p)
{
    int count = 0;
    int r = FIELD_ROWS - 1;
    while (r >= 0) {
        if (is_row_full(&players[p], r)) {
            remove_line(p, r);
            count++;
            r = FIELD_ROWS - 1;   // rows above have moved down: scan again from the bottom
        } else {
            r--;
        }
    }
    return count;
}

void remove_line(int p, int row)
{
    PLAYER_STATE *player = &players[p];
    if (row < 0 || row >= FIELD_ROWS)
        return;
    for (int r = row; r >= 1; r--)
        for (int c = 0; c < FIELD_COLUMNS; c++)
            player->cells[c][r] = player->cells[c][r - 1];
    for (int c = 0; c < FIELD_COLUMNS; c++)
        player->cells[c][0] = EMPTY_CELL;
}

static void fill_cells(int32_t grid[FIELD_COLUMNS][FIELD_ROWS], int32_t value)
{
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++)
            grid[c][r] = value;
}

void clear_grid(int p)
{
    fill_cells(players[p].cells, EMPTY_CELL);
}

void fill_shown_grid(int p, int value)
{
    fill_cells(players[p].shown, value);
}

void copy_grid_to_shown(int p)
{
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++)
            players[p].shown[c][r] = players[p].cells[c][r];
}

static void reset_player(PLAYER_STATE *player, int p, int level)
{
    player->playing = 0;
    player->score = 0;
    player->level = level;
    player->lines_done = 0;
    player->lines_left = ROWS_PER_LEVEL;
    player->piece = choose_piece();
    player->next_piece = choose_piece();
    player->piece_x = START_COLUMN;
    player->piece_y = START_ROW;
    player->rotation = 0;
    clear_grid(p);
}

// Junk rows from the bottom up to 22 - height, the top one first; both
// players get the same blocks, and no row is ever full.
static void fill_junk_rows(int height)
{
    if (height > FIELD_ROWS)
        height = FIELD_ROWS;
    for (int r = FIELD_ROWS - height; r < FIELD_ROWS; r++) {
        int blocks = 0;
        for (int c = 0; c < FIELD_COLUMNS && blocks <= FIELD_COLUMNS - 2; c++) {
            if ((random() & 3) == 0)
                continue;
            int32_t colour = (int32_t)(random() % PIECE_COUNT);
            players[0].cells[c][r] = colour;
            players[1].cells[c][r] = colour;
            blocks++;
        }
    }
}

// Screen position and keys; the key set keeps another order, so the copy goes by name.
static void set_layout(PLAYER_STATE *player, int field_x, int field_y, int box_x, int box_y,
                       const KEY_SET *keys)
{
    player->field_x = field_x;
    player->field_y = field_y;
    player->box_x = box_x;
    player->box_y = box_y;
    player->key_down = keys->key_down;
    player->key_left = keys->key_left;
    player->key_right = keys->key_right;
    player->key_rotate_cw = keys->key_rotate_cw;
    player->key_rotate_ccw = keys->key_rotate_ccw;
}

void setup_players(int player_count, int level, int height)
{
    fill_shown_grid(0, EMPTY_CELL);
    fill_shown_grid(1, EMPTY_CELL);
    bool resuming = resume_pending == -1;
    if (!resuming) {
        reset_player(&players[0], 0, level);
        reset_player(&players[1], 1, level);
        if (height >= 1)
            fill_junk_rows(height);
    }
    if (player_count == 1) {
        set_layout(&players[0], 225, 31, 55, 31, &one_player_keys);
    } else {
        set_layout(&players[0], 36, 31, 263, 31, &two_player_keys[0]);
        set_layout(&players[1], 413, 31, 263, 259, &two_player_keys[1]);
    }
    if (!resuming) {
        players[0].playing = 1;
        if (player_count == 2)
            players[1].playing = 1;
    }
}
