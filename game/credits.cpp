// End credits: 200 stars streaming out of the centre, the credits text fading through a band, then the exit text.
#include "credits.h"

#include <allegro.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "drawing.h"
#include "kaplo.h"
#include "music.h"
#include "playloop.h"
#include "settings.h"
#include "common.h"
#include "screen_curtain.h"
#include "tick_wait.h"

// Stars are kept as a radius and an angle, and each update turns these into head and tail points
// that the frame code draws as streaks. build_star_tables has to run before the credits, because
// move_stars reads its sine and cosine tables. show_end_credits sets up an 8-bit canvas with a
// text band inside it, then loops: tick_left paces the star updates, tick_right holds the scroll
// position, and a batch of updates leads to one redraw. Star and text colours are plain brightness
// values from 0 to 63, which the grey palette set there makes valid.
STAR stars[STAR_COUNT];
// Both tables are indexed by whole degrees; stars use entries 0 to 359.
float sin_table[361];
float cos_table[361];
int32_t credits_line_count;
int32_t credits_line_height;
// Row of the first credits line, counted from the top of the band, not of the screen; it goes
// negative as the text rises.
int32_t credits_y;
// -1 when the stars have moved since the last frame, 0 once that frame is drawn.
int32_t credits_redraw;

static const char version_text[] = "1.01";
static const char credits_song[] = "starwars.mod";

enum { BAND_TOP = 100, BAND_HEIGHT = 280, CENTRE_X = 320, CENTRE_Y = 240 };

// The count in show_end_credits stops at the first line without characters, so a blank row must
// hold a space.
const char *const credits_lines[CREDITS_LINE_TOTAL + 1] = {
    "Z E L T O   1 . 0 1",
    " ", " ", " ", " ",
    "S t a r r i n g",
    "_______",
    "Seven Falling Blocks",
    "as",
    "The Usual Suspects",
    " ", " ",
    "L i b r a r y   P r o v i d e r s",
    "________________",
    "The Allegro game library developers",
    "The Independent JPEG Group",
    "The libjpeg-turbo project",
    "The mpg123 developers",
    " ", " ",
    "S p e c i a l   t h a n k s    t o",
    "_______________",
    "Everyone who played the test builds",
    "for the late nights, the bug reports",
    "and for never once asking",
    "when it would be finished",
    " ",
    "The tracker musicians of the world",
    "for showing that four channels",
    "are all a song ever needs",
    " ", " ",
    "T h a n k s   to",
    "________",
    "Our families",
    "Our friends",
    "You, for playing",
    " ", " ",
    "W o r d s   F r o m   t h e   A ut h o r",
    "____________________",
    "Zelto started as a weekend experiment",
    "in falling blocks and tracker music",
    "and grew one feature at a time",
    "until it became the game you just played.",
    " ",
    "If you enjoyed it, found a fault or simply",
    "want to say hello, write to the team at",
    "zelto-team@example.org",
    " ", " ",
    "D i s c l a i m e r",
    "__________",
    "This game is provided as it is,",
    "without warranty of any kind.",
    "No hard disk was formatted and",
    "no computer was infected",
    "during the making of this game.",
    " ", " ",
    "P e r f o r m e r s",
    "__________",
    "Let's Dance",                  // 1
    "by",
    "The Zelto Tracker Band",
    " ",
    "Stars Far Away",               // 2
    "by",
    "The Zelto Tracker Band",
    " ",
    "Falling Down",                 // 3
    "by",
    "Block Party",
    " ",
    "Line Clear Boogie",            // 4
    "by",
    "Four Rows Ahead",
    " ",
    "Level Fourteen",               // 5
    "by",
    "The Gravity Brothers",
    " ",
    "Soft Drop",                    // 6
    "by",
    "Square One",
    " ",
    "Rotate Clockwise",             // 7
    "by",
    "The Anticlockwise Orchestra",
    " ",
    "Junk Rows",                    // 8
    "by",
    "Height Three",
    " ",
    "Hall Of Fame",                 // 9
    "by",
    "Player One",
    "and Player Two",
    " ",
    "Next Piece",                   // 10
    "by",
    "The Preview Box",
    " ",
    "Translucent",                  // 11
    "by",
    "Alpha Level",
    " ",
    "Sixty Ticks",                  // 12
    "by",
    "The Timer Interrupts",
    " ",
    "Game Over",                    // 13
    "by",
    "Top Out",
    " ",
    "Resume Game",                  // 14
    "by",
    "Escape Key",
    " ",
    "The Quit Joke",                // 15
    "Orignally by",
    "Six Dialogs",
    " ", " ", " ",
    "The latest version of Zelto can be found at",
    "https://zelto.example.org/",
    " ", " ", " ", " ", " ",
    "T H E   E N D",
    "",
};

// One degree as the credits take it: 3.142 / 180 radians.
static const double star_degree = 0.017455555555555554;

// Leaves tail_radius and base_colour alone: move_stars recomputes the tail in the same pass, and
// the base colour is set once at start-up.
static void respawn_star(STAR *star)
{
    star->radius = (float)(random() % 325);
    star->angle = (int16_t)(random() % 360);
    star->speed = 1;
}

void build_star_tables(void)
{
    for (int i = 0; i <= 360; i++) {
        const double a = i * star_degree;
        sin_table[i] = (float)sin(a);
        cos_table[i] = (float)cos(a);
    }
    for (int i = 0; i < STAR_COUNT; i++) {
        stars[i] = STAR{};
        respawn_star(&stars[i]);
        stars[i].base_colour = 1;
    }
    // The tables must be full by now. A star starting at radius 0 needs about 61 updates to leave,
    // so 400 rounds replace each star several times and mix their ages.
    for (int i = 0; i < 400; i++)
        move_stars();
}

void move_stars(void)
{
    for (int i = 0; i < STAR_COUNT; i++) {
        STAR *star = &stars[i];
        // The screen's corners lie 400 pixels from the centre (320 and 240 along the axes), so a
        // star is replaced only when its whole streak is out of sight.
        if (star->radius > 400 && star->tail_radius > 400)
            respawn_star(star);
        const float s = star->speed;
        star->radius = star->radius + s;
        // The streak is six times the current speed, so it lengthens as the star accelerates. Just
        // after a start near the centre the tail radius can be negative, which puts the tail on
        // the opposite side.
        star->tail_radius = star->radius - 6 * s;
        star->speed = s * 1.0625f;
        // A new star has speed 1.0625 here and gets 1 + 4.25, cut to 5. The cap at 63 keeps the
        // value inside the grey palette.
        const int colour = (int)(star->base_colour + 4 * star->speed);
        star->colour = (uint8_t)(colour > 63 ? 63 : colour);
        star->head_x = star->radius * cos_table[star->angle] + CENTRE_X;
        star->head_y = star->radius * sin_table[star->angle] + CENTRE_Y;
        star->tail_x = star->tail_radius * cos_table[star->angle] + CENTRE_X;
        star->tail_y = star->tail_radius * sin_table[star->angle] + CENTRE_Y;
    }
}

// Steps along the longer axis one pixel at a time, with the other coordinate and the colour in
// 16.16 fixed point. The end point itself is not drawn: colour 63 over 10 pixels starts at 63 and
// its last pixel is 6.
void draw_fading_line(BITMAP *bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    const int32_t dx = x1 - x2;
    const int32_t dy = y1 - y2;
    int32_t c = colour * 65536;
    if (abs(dx) > abs(dy)) {
        const int32_t step = (x1 > x2) ? -1 : 1;
        const int32_t colour_step = (colour * 65536) / abs(dx);
        int32_t y_increment = ftofix((double)dy / dx);
        // The slope is per pixel to the right, so it changes sign when walking left: from (10, 10)
        // to (0, 5) it is 0.5, and y must fall by 0.5 a step.
        if (step == -1)
            y_increment = -y_increment;
        int32_t yf = y1 * 65536;
        for (int32_t x = x1; x != x2; x += step) {
            // _putpixel does not clip, so this test keeps writes inside the bitmap. The upper
            // limit on yf is one below row 479 exactly, so rounding cannot reach row 480.
            if (x >= 0 && x <= 638 && yf >= 0 && yf <= 479 * 65536 - 1)
                _putpixel(bitmap, x, (yf + 32768) >> 16, (c + 32768) >> 16);
            yf += y_increment;
            c -= colour_step;
        }
    } else {
        // Here dy is at least as long as dx, so equal rows mean a single point; returning avoids
        // dividing by zero below.
        if (y1 == y2)
            return;
        const int32_t step = (y1 > y2) ? -1 : 1;
        const int32_t colour_step = (colour * 65536) / abs(dy);
        int32_t x_increment = ftofix((double)dx / dy);
        if (step == -1)
            x_increment = -x_increment;
        int32_t xf = x1 * 65536;
        for (int32_t y = y1; y != y2; y += step) {
            if (y >= 0 && y <= 479 && xf >= 0 && xf <= 639 * 65536 - 1)
                _putpixel(bitmap, (xf + 32768) >> 16, y, (c + 32768) >> 16);
            xf += x_increment;
            c -= colour_step;
            if (c < 0)
                c = 0;
        }
    }
}

// With the band 280 rows high, brightness climbs from 10 at y 0 to 63 at y 100, holds to y 159,
// then falls to 0 at y 260; y 210 gives 31.
int32_t compute_text_brightness(BITMAP *band, int32_t y)
{
    const int32_t h = band->h;
    if (y <= 100)
        return 10 + (53 * y) / 100;
    if (y < h - 120)
        return 63;
    if (y < h - 20)
        return ((h - 20) - y) * 63 / 100;
    return 0;
}

static int credits_key_held(void)
{
    return key[KEY_ESC] || key[KEY_SPACE] || key[KEY_ENTER];
}

static void draw_credits_frame(void)
{
    // The text band shares this bitmap's memory, so clearing here wipes the old text too, and the
    // stars must be drawn before the text to stay behind it.
    clear_bitmap(background_picture);
    for (int i = 0; i < STAR_COUNT; i++)
        draw_fading_line(background_picture, (int32_t)stars[i].head_x, (int32_t)stars[i].head_y,
                         (int32_t)stars[i].tail_x, (int32_t)stars[i].tail_y, stars[i].colour);

    // A reference, so the keys change the running counter itself. Three units move the text one
    // pixel: Down takes it back 5 pixels a frame, and R restarts it.
    std::atomic<int32_t> &scroll = tick_counters[0].tick_right;
    if (key[KEY_DOWN]) {
        scroll -= 15;
        if (scroll < 0)
            scroll = 0;
    }
    if (key[KEY_UP])
        scroll += 20;
    if (key[KEY_R])
        scroll = 0;

    // At scroll 0 the first line sits at 285, just below the 280-row band, and enters from there.
    credits_y = 285 - scroll / 3;
    // Stops the text with its last line still lit: at a line height of 20 that line rests at y
    // 155, whatever the line count. Only credits_y is held; the counter may run on, and Down must
    // first work off the excess.
    const int32_t floor_y = 220 - (credits_line_count + 2) * credits_line_height - credits_line_height / 2 + 5;
    if (credits_y < floor_y)
        credits_y = floor_y;

    for (int32_t i = 0; i < credits_line_count; i++) {
        const int32_t y = credits_y + i * credits_line_height;
        int32_t brightness = compute_text_brightness(scratch_buffer, y);
        // Far above the band the ramp goes below black; such lines stay black.
        if (brightness < 0)
            brightness = 0;
        textout_centre(scratch_buffer, font, credits_lines[i], 320, y, brightness);
    }
    blit(background_picture, screen, 0, 0, 0, 0, 640, 480);
    credits_redraw = 0;
}

void show_end_credits(void)
{
    allow_last_order_jump = 0;
    set_music_master_volume(music_volume);
    play_music_file(credits_song, 0);

    set_color_depth(8);
    // The X11 driver shows the new mode's window in a solid colour of its own
    // (another on each run) before the first picture; a black curtain hides
    // the switch until colour 0 is black and the screen cleared.
    cover_screen_with_curtain();
    if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) < 0) {
        remove_screen_curtain();
        return;
    }
    // The new mode is on the screen before the credits set their palette:
    // colour 0 black and the screen cleared at once, whatever the mode left
    // in them.
    RGB black = {0, 0, 0, 0};
    set_color(0, &black);
    clear_bitmap(screen);
    remove_screen_curtain();

    destroy_bitmap(background_picture);
    destroy_bitmap(scratch_buffer);
    scratch_buffer = nullptr;
    background_picture = create_bitmap(SCREEN_W, SCREEN_H);
    if (!background_picture)
        return;
    scratch_buffer = create_sub_bitmap(background_picture, 0, BAND_TOP, SCREEN_W, BAND_HEIGHT);
    if (!scratch_buffer)
        return;

    clear_bitmap(background_picture);
    for (int i = 0; i < 64; i++) {
        RGB grey = {(unsigned char)i, (unsigned char)i, (unsigned char)i, 0};
        set_color(i, &grey);
    }

    font = (FONT *)main_data[MOLVEX_MENU_FONT].dat;
    credits_line_height = text_height(font);
    credits_line_count = 0;
    while (credits_lines[credits_line_count][0] != 0)
        credits_line_count++;

    tick_counters[0].tick_left = 0;
    tick_counters[0].tick_right = 0;

    while (!credits_key_held()) {
        if (is_music_playing() == 0)
            advance_playlist();
        while (tick_counters[0].tick_left > 2) {
            move_stars();
            tick_counters[0].tick_left -= 3;
            credits_redraw = -1;
        }
        if (credits_redraw == -1)
            draw_credits_frame();
        wait_for_tick_or_key();
    }
}

void print_exit_text(void)
{
    // Must come before the printing, so that the text lands on the restored text screen.
    return_to_text_mode();
    printf("ZELTO v%s\n", version_text);
    printf("Written by the Zelto team\n");
    printf("Released on 21 December 2026\n\n");
    printf("Zelto is free to copy and to give away, as long as\n");
    printf("every file stays as it is and nothing is charged for it.\n");
    printf("You may not sell it or ship it with anything you sell.\n\n");
    printf("Found a fault? Please tell us what happened and how,\n");
    printf("by e-mail to zelto-team@example.org\n\n");
    printf("The latest version lives at https://zelto.example.org/\n");
}
