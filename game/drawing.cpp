// Background pictures, the game screen's frames and panels, changed cells and the title logo.
#include "drawing.h"
#include "jpeg_loader.h"
#include "playloop.h"
#include "settings.h"
#include "common.h"

#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>

// Composes the game screen on a picture held in memory and draws onto it, or onto the bitmap a
// caller passes, the parts that change. Loading replaces the picture, and prepare_background then
// adds frames, darkened panels and cells for each player. The darkened panels are also kept per
// player, so that old text and emptied cells can be erased from them later. scratch_buffer and the
// translucency blender are shared with the dialog code, so scratch contents last only until the
// next drawing call that uses it.
BITMAP *background_picture = nullptr;
int background_index = -1;

// Where the next piece of the info box is drawn from.
enum { NEXT_PIECE_X = 28, NEXT_PIECE_Y = 38, BOX_TEXT_X = 57 };

// Texts of the info box: their line, font and value.
enum { BOX_PLAYER, BOX_LINES_DONE, BOX_LINES_LEFT, BOX_SCORE, BOX_LEVEL };
struct BOX_TEXT {
    int y;
    int font_object;
    const char *format;
    // This is a BOX_ index into the values array of draw_info_box, not the number to print.
    int value;
};
static const BOX_TEXT box_texts[] = {
    {5, MOLVEX_MENU_FONT, "Player %d", BOX_PLAYER},
    {120, MOLVEX_COUNTER_FONT, "Lines done = %d", BOX_LINES_DONE},
    {136, MOLVEX_COUNTER_FONT, "Lines left = %d", BOX_LINES_LEFT},
    {152, MOLVEX_COUNTER_FONT, "Score = %d", BOX_SCORE},
    {168, MOLVEX_COUNTER_FONT, "Level = %d", BOX_LEVEL},
};

static BITMAP *block_picture(int colour)
{
    // The block bitmaps lie one after another in the datafile. The colour is not checked here, so
    // it must be a valid one.
    return (BITMAP *)main_data[MOLVEX_BLOCK_0 + colour].dat;
}

static int white(void)
{
    return makecol(255, 255, 255);
}

static int random_picture(void)
{
    return (int)(random() % BACKGROUND_COUNT);
}

// Replaces background_picture by the picture of background_index; a picture
// that cannot be had ends the program.
static void load_background_picture(void)
{
    char name[64];
    snprintf(name, sizeof name, "pictures.dat#BACKGROUND_%03d", background_index);
    // The old picture is freed and the pointer cleared before loading, so two pictures are never
    // held at once.
    if (background_picture) {
        destroy_bitmap(background_picture);
        background_picture = nullptr;
    }
    background_picture = load_jpeg(name, nullptr);
    if (!background_picture)
        abort_with_message("Error : Unable to load background pictures\n");
}

void load_next_background(void)
{
    if (background_index == -1)
        background_index = random_picture();
    else
        background_index = (background_index + 1) % BACKGROUND_COUNT;
    load_background_picture();
}

void reload_background(void)
{
    // Keeping the index and loading again gives a clean copy of the same picture, without the
    // panels and cells drawn onto it.
    if (background_index == -1)
        background_index = random_picture();
    load_background_picture();
}

// The suspended game's picture comes back on resume.
static void load_resumed_background(void)
{
    background_index = resume_background;
    if (background_index == -1)
        background_index = random_picture();
    load_background_picture();
}

// dest becomes the area of source at (x, y), of dest's size, darkened towards
// black by the translucency level: a black bitmap with the area drawn over
// it translucently.
static void darken_area(BITMAP *source, int x, int y, BITMAP *dest)
{
    // The area is copied out first because draw_trans_sprite draws a whole bitmap. The area must
    // fit in scratch_buffer.
    blit(source, scratch_buffer, x, y, 0, 0, dest->w, dest->h);
    clear_to_color(dest, 0);
    // This blender stays set after the call, and draw_dialog relies on the current one.
    set_trans_blender(0, 0, 0, alpha_level);
    draw_trans_sprite(dest, scratch_buffer, 0, 0);
}

void prepare_background(int player_count, int paused, int resume)
{
    if (resume == -1)
        load_resumed_background();
    else
        load_next_background();
    for (int p = 0; p < player_count; p++) {
        PLAYER_STATE *player = &players[p];
        int fx = player->field_x, fy = player->field_y;
        int bx = player->box_x, by = player->box_y;
        // The frame lies one pixel outside the field, so it does not get into the darkened copy
        // taken next.
        draw_rectangle(background_picture, fx - 1, fy - 1, fx + FIELD_WIDTH, fy + FIELD_HEIGHT, white());
        darken_area(background_picture, fx, fy, player->field_back);
        blit(player->field_back, background_picture, 0, 0, fx, fy, FIELD_WIDTH, FIELD_HEIGHT);
        draw_rectangle(background_picture, bx - 1, by - 1, bx + BOX_WIDTH, by + BOX_HEIGHT, white());
        darken_area(background_picture, bx, by, player->box_back);
        draw_info_box(background_picture, p);
        // Copying from the screen keeps the covering blocks of the pause in place, so changing the
        // picture does not reveal the field.
        if (paused == -1 && player->playing == 1) {
            // What the pause shows over a playing field stays.
            blit(screen, background_picture, fx, fy, fx, fy, FIELD_WIDTH, FIELD_HEIGHT);
        } else {
            stamp_piece(p, player->piece_x, player->piece_y, player->piece, player->rotation);
            // Only cells that differ from the shown grid are drawn. On a new picture the caller
            // must first mark the grid for redrawing, as the F10 hot key does.
            draw_changed_cells(background_picture, p);
        }
    }
}

void draw_info_box(BITMAP *dest, int p)
{
    const PLAYER_STATE *player = &players[p];
    // The order must match the BOX_ enum, whose members index this array.
    const int values[] = {p + 1, player->lines_done, player->lines_left, player->score, player->level};
    // Starting from the clean panel erases the old numbers, and finishing in scratch_buffer lets
    // the box reach dest in one copy.
    blit(player->box_back, scratch_buffer, 0, 0, 0, 0, BOX_WIDTH, BOX_HEIGHT);
    for (const BOX_TEXT &t : box_texts) {
        FONT *f = (FONT *)main_data[t.font_object].dat;
        textprintf_centre_ex(scratch_buffer, f, BOX_TEXT_X, t.y, white(), -1, t.format, values[t.value]);
    }
    draw_next_piece(scratch_buffer, player->next_piece, NEXT_PIECE_X, NEXT_PIECE_Y);
    blit(scratch_buffer, dest, 0, 0, player->box_x, player->box_y, BOX_WIDTH, BOX_HEIGHT);
}

void draw_next_piece(BITMAP *dest, int shape, int x, int y)
{
    BITMAP *block = block_picture(piece_shapes[shape].colour);
    int32_t mask = piece_shapes[shape].masks[0];
    // Centre the four-wide bar and the square in the box.
    int shift_x = (shape == 0 || shape == 2) ? -9 : 0;
    int shift_y = shape == 0 ? -9 : 0;
    // Bit i stands for column i % 4 and row i / 4 of a four by four square, so bit 6 is column 2,
    // row 1.
    for (int i = 0; i < 16; i++)
        if (mask & (1 << i))
            blit(block, dest, 0, 0, x + CELL_PIXELS * (i % 4) + shift_x,
                 y + CELL_PIXELS * (i / 4) + shift_y, CELL_PIXELS, CELL_PIXELS);
}

void draw_changed_cells(BITMAP *dest, int p)
{
    const PLAYER_STATE *player = &players[p];
    for (int c = 0; c < FIELD_COLUMNS; c++)
        for (int r = 0; r < FIELD_ROWS; r++) {
            int32_t value = player->cells[c][r];
            // The shown grid is only read here, so calling again before it is updated draws the
            // same cells again.
            if (value == player->shown[c][r])
                continue;
            int x = player->field_x + CELL_PIXELS * c;
            int y = player->field_y + CELL_PIXELS * r;
            // A value outside the piece range is an empty cell, and it is erased with the matching
            // part of the darkened field.
            if (value >= 0 && value < PIECE_COUNT)
                blit(block_picture(value), dest, 0, 0, x, y, CELL_PIXELS, CELL_PIXELS);
            else
                blit(player->field_back, dest, CELL_PIXELS * c, CELL_PIXELS * r, x, y, CELL_PIXELS, CELL_PIXELS);
        }
}

void draw_title_logo(BITMAP *dest)
{
    BITMAP *logo = (BITMAP *)main_data[MOLVEX_LOGO].dat;
    int w = logo->w, h = logo->h;
    int x = screen->w / 2 - w / 2;
    // The shade reaches 20 pixels past the logo on the left and right and, with tops at 5 and 15,
    // ten pixels above and below.
    BITMAP *shade = create_bitmap(w + 40, h + 20);
    BITMAP *copy = create_bitmap(w, h);
    if (!shade || !copy)
        abort_with_message("Not Enough Memory");
    clear_to_color(shade, 0);
    set_trans_blender(0, 0, 0, 128);
    draw_trans_sprite(dest, shade, x - 20, 5);
    blit(logo, copy, 0, 0, 0, 0, w, h);   // to the screen's depth
    draw_sprite(dest, copy, x, 15);
    destroy_bitmap(shade);
    destroy_bitmap(copy);
    // The half-strength blender was for the logo alone; the shared level is put back for later
    // dialogs.
    set_trans_blender(0, 0, 0, alpha_level);
}
