// Test program: the real start-up, then games played from a scenario file, with the records written out on request.
//
// Usage: game_driver [DEPTH [SEED]] in a folder holding the game's files and
// scenario.txt. After start-up it seeds the random numbers with SEED (default
// 1), builds the tables, prints "ready" and runs scenario.txt line by line:
//   new P L H          play_game(P, L, H): a new game
//   resume             play_game(-1, -1, -1): goes on with the records as they are
//   suspended P        pretend a game of P players is suspended, so that the
//                      next "resume" plays the records as the lines below set them
//   set p NAME VALUE   a field of players[p] (score, level, lines_done,
//                      lines_left, piece_x, piece_y, piece, next_piece,
//                      rotation, playing)
//   clear p            empties players[p]'s field
//   row p R CELLS      row R of players[p]'s field: ten characters, '.' or 0..6
//   picture K          the suspended game's picture
//   wait               wait until Esc is up and R has been pressed, then print "resuming"
//   dump NAME          write the records and the hall of fame to NAME (written
//                      whole, then renamed)
//   picture_dump NAME  write the current background picture as loaded, undarkened, to NAME (BMP)
// It prints "returned" each time play_game returns, and "done" at the end.
#include "chart.h"
#include "drawing.h"
#include "jpeg_loader.h"
#include "playfield.h"
#include "playloop.h"
#include "startup.h"

#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *const field_names[] = {"score", "level", "lines_done", "lines_left", "piece_x",
                                          "piece_y", "piece", "next_piece", "rotation", "playing"};

static int32_t *find_field(PLAYER_STATE *player, const char *name)
{
    int32_t *fields[] = {&player->score, &player->level, &player->lines_done, &player->lines_left,
                         &player->piece_x, &player->piece_y, &player->piece, &player->next_piece,
                         &player->rotation, &player->playing};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++)
        if (strcmp(field_names[i], name) == 0)
            return fields[i];
    return nullptr;
}

static void dump_records(const char *name)
{
    char temporary[300];
    snprintf(temporary, sizeof temporary, "%s.part", name);
    FILE *f = fopen(temporary, "w");
    if (!f)
        return;
    fprintf(f, "resume_pending %d\nresume_players %d\nresume_background %d\nbackground_index %d\n",
            resume_pending, resume_players, resume_background, background_index);
    for (int p = 0; p < 2; p++) {
        PLAYER_STATE *player = &players[p];
        for (const char *field : field_names)
            fprintf(f, "%d %s %d\n", p, field, *find_field(player, field));
        fprintf(f, "%d keys %d %d %d %d %d\n", p, player->key_left, player->key_right, player->key_down,
                player->key_rotate_ccw, player->key_rotate_cw);
        for (int r = 0; r < FIELD_ROWS; r++) {
            fprintf(f, "%d row %d ", p, r);
            for (int c = 0; c < FIELD_COLUMNS; c++)
                fputc(player->cells[c][r] < 0 ? '.' : '0' + player->cells[c][r], f);
            fputc('\n', f);
        }
    }
    // The hall of fame as "hall_K_name", "hall_K_lines", "hall_K_score"; a
    // name's spaces are written as '_' so that it reads as one word.
    for (int k = 1; k <= HALL_SIZE; k++) {
        char name_word[HALL_NAME_SIZE] = "";
        for (int i = 0; i < HALL_NAME_SIZE - 1 && hall_of_fame[k - 1].name[i]; i++)
            name_word[i] = hall_of_fame[k - 1].name[i] == ' ' ? '_' : hall_of_fame[k - 1].name[i];
        fprintf(f, "hall_%d_name %s\nhall_%d_lines %d\nhall_%d_score %d\n", k, name_word, k,
                hall_of_fame[k - 1].lines, k, hall_of_fame[k - 1].score);
    }
    fclose(f);
    rename(temporary, name);
}

static void wait_for_resume_key(void)
{
    while (key[KEY_ESC])
        rest(1);
    while (!key[KEY_R])
        rest(1);
    while (key[KEY_R])
        rest(1);
    clear_keybuf();
}

static void set_row(int p, int r, const char *cells)
{
    if (p < 0 || p > 1 || r < 0 || r >= FIELD_ROWS || strlen(cells) < FIELD_COLUMNS)
        return;
    for (int c = 0; c < FIELD_COLUMNS; c++)
        players[p].cells[c][r] = cells[c] == '.' ? -1 : cells[c] - '0';
}

static void run_line(char *line)
{
    char word[32] = "", name[256] = "", text[32] = "";
    int a = 0, b = 0, c = 0;
    if (sscanf(line, "%31s", word) != 1)
        return;
    if (strcmp(word, "new") == 0 && sscanf(line, "%*s %d %d %d", &a, &b, &c) == 3) {
        resume_pending = 0;
        play_game(a, b, c);
        printf("returned\n");
    } else if (strcmp(word, "resume") == 0) {
        play_game(-1, -1, -1);
        printf("returned\n");
    } else if (strcmp(word, "suspended") == 0 && sscanf(line, "%*s %d", &a) == 1) {
        resume_pending = -1;
        resume_players = a;
    } else if (strcmp(word, "set") == 0 && sscanf(line, "%*s %d %31s %d", &a, text, &b) == 3 && a >= 0 && a < 2) {
        int32_t *field = find_field(&players[a], text);
        if (field)
            *field = b;
    } else if (strcmp(word, "clear") == 0 && sscanf(line, "%*s %d", &a) == 1 && a >= 0 && a < 2) {
        clear_grid(a);
    } else if (strcmp(word, "row") == 0 && sscanf(line, "%*s %d %d %31s", &a, &b, text) == 3) {
        set_row(a, b, text);
    } else if (strcmp(word, "picture") == 0 && sscanf(line, "%*s %d", &a) == 1) {
        resume_background = a;
    } else if (strcmp(word, "wait") == 0) {
        wait_for_resume_key();
        printf("resuming\n");
    } else if (strcmp(word, "dump") == 0 && sscanf(line, "%*s %255s", name) == 1) {
        dump_records(name);
    } else if (strcmp(word, "picture_dump") == 0 && sscanf(line, "%*s %255s", name) == 1) {
        char object[64];
        snprintf(object, sizeof object, "pictures.dat#BACKGROUND_%03d", background_index);
        BITMAP *picture = load_jpeg(object, nullptr);
        if (picture) {
            save_bmp(name, picture, nullptr);
            destroy_bitmap(picture);
        }
    }
}

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    colour_depth = argc > 1 ? atoi(argv[1]) : 16;
    unsigned seed = argc > 2 ? (unsigned)atoi(argv[2]) : 1;
    initialise_game();
    build_tables();
    srandom(seed);
    printf("ready\n");
    FILE *scenario = fopen("scenario.txt", "r");
    if (scenario) {
        char line[512];
        while (fgets(line, sizeof line, scenario))
            run_line(line);
        fclose(scenario);
    }
    printf("done\n");
    return 0;
}
