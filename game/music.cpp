// The music playlist music.lst and the music control every loop and key wait uses.
#include "music.h"

#include "amp.h"
#include "kaplo.h"
#include "settings.h"
#include "common.h"
#include "tick_wait.h"

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int32_t music_kind = MUSIC_NONE;
int32_t music_index = 0;
int32_t music_count = 0;
KAPLO *loaded_module = nullptr;

static const char PLAYLIST_NAME[] = "music.lst";

// The extensions that go to the MP3 player; anything else is a module.
static const char *const MP3_EXTENSIONS[] = { "mp3", "Mp3", "mP3", "MP3" };

// One line as a text-mode read gives it: at most n - 1 characters, stopping
// after the line end, with a carriage return and line feed pair read as one
// line feed (playlists are often written with DOS line ends).
static void read_text_line(char *line, int n, FILE *file)
{
    int length = 0;
    while (length < n - 1) {
        int c = getc(file);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, file);
        }
        line[length++] = (char)c;
        if (c == '\n')
            break;
    }
    line[length] = 0;
}

void read_trimmed_line(char *destination, int n, FILE *file)
{
    if (n <= 0)
        return;
    std::vector<char> scratch((size_t)n);
    read_text_line(scratch.data(), n, file);
    const char *start = scratch.data();
    while (*start == ' ')
        start++;
    memmove(destination, start, strlen(start) + 1);
}

int32_t count_music_entries(void)
{
    FILE *file = fopen(PLAYLIST_NAME, "r");
    if (!file)
        return -1;
    char line[MUSIC_LINE_SIZE];
    int32_t count = 0;
    // A last line without a line end reaches the end of the file as it is
    // read, so it never counts. A read error ends the list as the end of the
    // file does: it never sets the end-of-file flag, so the loop would not end.
    while (!feof(file) && !ferror(file)) {
        read_trimmed_line(line, MUSIC_LINE_SIZE, file);
        if (!feof(file) && !ferror(file) && line[0] != ';')
            count++;
    }
    fclose(file);
    return count;
}

int get_music_entry(char *buffer, int32_t k)
{
    buffer[0] = 0;
    FILE *file = fopen(PLAYLIST_NAME, "r");
    if (!file)
        return -1;
    int32_t i = 0;
    while (i <= k) {
        read_trimmed_line(buffer, MUSIC_LINE_SIZE, file);
        size_t length = strlen(buffer);
        if (length > 0)
            buffer[length - 1] = 0;
        if (buffer[0] != ';')
            i++;
        // Past the end of the file (or a read error) every further read is
        // an empty text, so an entry beyond the last one is the empty text:
        // it is given at once, not after as many reads as the index says.
        if (i <= k && (feof(file) || ferror(file))) {
            buffer[0] = 0;
            break;
        }
    }
    fclose(file);
    return 1;
}

void check_music_list(void)
{
    printf("Checking Music.lst...");
    music_count = count_music_entries();
    if (music_count < 0) {
        printf("\n\n\nError : Unable to open music.lst\n\n");
        exit(1);
    }
    if (music_count == 0) {
        printf("\n\n\nError : music.lst must contain at least 1 music\n\n");
        exit(1);
    }
    char entry[MUSIC_LINE_SIZE];
    for (int32_t i = 0; i < music_count; i++) {
        if (get_music_entry(entry, i) == -1) {
            printf("\n\n\nError : Unable to open music.lst\n\n");
            exit(1);
        }
        if (!exists(entry)) {
            printf("\n\n\nError : Unable to find \"%s\"\n\n", entry);
            exit(1);
        }
    }
    music_index = random() % music_count;
    printf("%3d music(s)\t OK\n", music_count);
}

static int is_mp3_name(const char *path)
{
    const char *extension = get_extension(path);
    for (const char *mp3 : MP3_EXTENSIONS)
        if (strcmp(extension, mp3) == 0)
            return 1;
    return 0;
}

static void stop_music(void)
{
    if (music_kind == MUSIC_MODULE) {
        halt_module_playback();
        free_music_module(loaded_module);
        loaded_module = nullptr;
    } else if (music_kind == MUSIC_MP3) {
        unload_amp();
    }
    music_kind = MUSIC_NONE;
}

void play_music_file(const char *path, int loop)
{
    stop_music();
    // An MP3 always plays once: the loop flag is the module player's alone.
    if (is_mp3_name(path)) {
        if (load_amp(path, 0))
            music_kind = MUSIC_MP3;
    }
    if (music_kind == MUSIC_NONE) {
        loaded_module = load_music_module(path);
        if (loaded_module) {
            music_kind = MUSIC_MODULE;
            start_module_playback(loaded_module, loop);
        }
    }
    if (music_kind == MUSIC_NONE) {
        std::vector<char> message(strlen(path) + 32);
        snprintf(message.data(), message.size(), "Error : Unable to open %s\n", path);
        abort_with_message(message.data());
    }
}

void play_music_entry(int32_t k)
{
    char entry[MUSIC_LINE_SIZE];
    if (get_music_entry(entry, k) == -1)
        abort_with_message("Error : Unable to open music.lst\n");
    play_music_file(entry, 0);
}

void advance_playlist(void)
{
    if (music_count <= 0) {
        music_index = 0;
    } else if (music_order != 0) {
        music_index++;
        if (music_index >= music_count)
            music_index = 0;
    } else if (music_count > 1) {
        int32_t next;
        do
            next = random() % music_count;
        while (next == music_index);
        music_index = next;
    }
    play_music_entry(music_index);
}

void play_following_music(void)
{
    music_index++;
    if (music_index >= music_count)
        music_index = 0;
    play_music_entry(music_index);
}

void play_preceding_music(void)
{
    music_index--;
    if (music_index < 0)
        music_index = music_count > 0 ? music_count - 1 : 0;
    play_music_entry(music_index);
}

// Frames of the loaded MP3 that make ten seconds.
static int32_t count_ten_second_frames(void)
{
    if (amp_pollsize <= 0)
        return 0;
    return (10 * (int32_t)amp_samprat) / (int32_t)amp_pollsize;
}

void rewind_music(void)
{
    if (music_kind == MUSIC_MODULE)
        skip_to_previous_order();
    else if (music_kind == MUSIC_MP3)
        seek_amp_rel(-count_ten_second_frames());
}

void forward_music(void)
{
    if (music_kind == MUSIC_MODULE)
        skip_to_next_order();
    else if (music_kind == MUSIC_MP3)
        seek_amp_rel(count_ten_second_frames());
}

int is_music_playing(void)
{
    if (check_module_playing() == -1)
        return -1;
    return run_amp() == -1 ? 0 : -1;
}

int wait_key_with_music(void)
{
    while (!keypressed()) {
        if (is_music_playing() == 0)
            advance_playlist();
        run_amp();
        // A song's end and the stream's hunger are looked at once a tick,
        // far more often than a 400 ms stream half needs.
        wait_for_tick_or_key();
    }
    return readkey();
}
