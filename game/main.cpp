// Entry point of Zelto: the colour-depth menu, start-up, the main menu, the end credits and the exit text.
#include "credits.h"
#include "menus.h"
#include "playfield.h"
#include "startup.h"

int main()
{
    choose_colour_depth();
    initialise_game();
    build_tables();
    run_main_menu();
    show_end_credits();
    print_exit_text();
    return 0;
}
