// What every screen of the game shares: the fatal exit, the return to text mode and the outline routine.
#include "common.h"

#include <cstdio>
#include <cstdlib>

#include "conio.h"

DATAFILE *main_data = nullptr;
BITMAP *scratch_buffer = nullptr;

void return_to_text_mode(void)
{
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    // The window is gone, but the terminal still shows the start-up's
    // lines with the cursor after "Press any key to continue".
    start_text_screen();
}

void abort_with_message(const char *text)
{
    // Before the graphics mode (start-up's own steps) the message follows
    // the start-up lines on the text screen as it stands.
    if (screen)
        return_to_text_mode();
    printf("%s", text);
    exit(1);
}

void draw_rectangle(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour)
{
    vline(bitmap, x1, y1, y2, colour);
    vline(bitmap, x2, y1, y2, colour);
    hline(bitmap, x1, y1, x2, colour);
    hline(bitmap, x1, y2, x2, colour);
}
