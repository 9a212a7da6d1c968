// End credits over a streaming starfield, and the text printed when the program ends.
#ifndef ZELTO_GAME_CREDITS_H
#define ZELTO_GAME_CREDITS_H

#include <stdint.h>

struct BITMAP;

enum { STAR_COUNT = 200, CREDITS_LINE_TOTAL = 133 };

// One star: head and tail on a ray from the screen's centre.
struct STAR {
    float radius;
    float tail_radius;
    float head_x;
    float tail_x;
    float head_y;
    float tail_y;
    float speed;
    int16_t angle;          // whole degrees, 0..359
    uint8_t colour;         // brightness of the head, 0..63
    uint8_t base_colour;    // brightness at speed 0
};

extern STAR stars[STAR_COUNT];
extern float sin_table[361];
extern float cos_table[361];
extern const char *const credits_lines[CREDITS_LINE_TOTAL + 1];
extern int32_t credits_line_count;
extern int32_t credits_line_height;
extern int32_t credits_y;
extern int32_t credits_redraw;

// The starfield's half of the start-up tables: trigonometry, seeded stars in full flow.
void build_star_tables(void);
// One update of all stars.
void move_stars(void);
// A streak on an 8-bit 640 x 480 canvas from (x1, y1) in colour, fading towards (x2, y2).
void draw_fading_line(BITMAP *bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// Grey level of a credits line at y inside the text band.
int32_t compute_text_brightness(BITMAP *band, int32_t y);

// Runs the credits until Esc, Space or Enter.
void show_end_credits(void);
// Back to text mode and the exit text.
void print_exit_text(void);

#endif
