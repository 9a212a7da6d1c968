// Runs the game's real start-up, then shows every bitmap of the main datafile on the screen until a key.
#include <allegro.h>
#include <cstdio>

#include "startup.h"

// Bitmap i sits at (10 + 30 * i, 10); bitmaps wider than 24 pixels (the
// logo) go below, at (10, 100).
int main()
{
    choose_colour_depth();
    initialise_game();
    clear_to_color(screen, makecol(0, 0, 0));
    for (int i = 0; main_data[i].type != DAT_END; i++) {
        if (main_data[i].type != DAT_BITMAP)
            continue;
        BITMAP *b = (BITMAP *)main_data[i].dat;
        if (b->w > 24)
            blit(b, screen, 0, 0, 10, 100, b->w, b->h);
        else
            blit(b, screen, 0, 0, 10 + 30 * i, 10, b->w, b->h);
    }
    printf("\nBitmaps shown\n");
    while (!keypressed())
        rest(1);
    return 0;
}
