// Entry point of Zelto: the colour-depth menu, start-up, then the main menu.
#include "startup.h"

int main()
{
    choose_colour_depth();
    initialise_game();
    // The main menu, the end credits and the exit text follow here.
    return 0;
}
