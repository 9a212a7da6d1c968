// The real game at its main menu: the menu song comes out of the sound driver as music through this player, its notes in tune.
#include "harness.h"
#include "testkit.h"
#include "tracker_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Starts the game, takes it to its main menu and gives the capture from the
// menu's first sound on until `seconds` more have been written (the length
// of the capture before the menu in *before).
AUDIO hear_main_menu(GAME *game, double seconds, double *before)
{
    GAME_OPTIONS options;
    AUDIO none;
    EXPECT_TRUE(start_game(game, options));
    if (!wait_for_text(game, "Please select your desired color depth", 30000))
        return none;
    type_key(game, TERMINAL_ENTER);
    if (!wait_for_text(game, "Press any key to continue", 30000))
        return none;
    type_key(game, " ");
    if (!wait_for_window(game, 30000))
        return none;
    *before = audio_seconds(read_audio_capture(game));
    EXPECT_TRUE(wait_for_audio(game, *before + seconds, 60000));
    AUDIO audio = read_audio_capture(game);
    stop_game(game);
    return audio;
}

TEST(GameMusic, MenuSongPlaysThroughTheSoundDriver)
{
    GAME *game = prepare_game();
    double before = 0;
    AUDIO audio = hear_main_menu(game, 4.0, &before);
    ASSERT_GT(audio_seconds(audio), before + 3.0);
    // Two seconds from the menu on: sound at a level of music whose loudness
    // moves with the notes (a steady level would be a stuck tone or noise).
    // Every song sits 9.6 dB under its reference player at the default music
    // volume; the menu song, a quiet one, sounds near -35 dBFS there.
    double start = before + 1.0;
    double rms = audio_rms(audio, start, 2.0);
    EXPECT_GT(rms, 0.004);
    EXPECT_LT(rms, 0.7);
    double quietest = 1, loudest = 0;
    for (int k = 0; k < 40; k++) {
        double w = audio_rms(audio, start + k * 0.05, 0.05);
        quietest = w < quietest ? w : quietest;
        loudest = w > loudest ? w : loudest;
    }
    printf("menu song: rms %.3f, 50 ms windows from %.3f to %.3f\n", rms, quietest, loudest);
    EXPECT_GT(loudest, 1.5 * quietest);
}

// Semitones above the lowest note (C-1 in Amiga terms, 4181 Hz) of the
// ladder's 16 notes, up to B-3 (31.6 kHz).
const int LADDER_STEPS[16] = {0, 1, 3, 5, 7, 10, 12, 14, 17, 19, 22, 24, 26, 29, 32, 35};
const int LADDER_CYCLE = 32;

// The ladder as an S3M like the menu song: a one-cycle sine loop, each note
// held 4 rows (0.48 s) and cut for one.
std::vector<uint8_t> build_ladder_s3m()
{
    SONG song;
    song.title = "ladder";
    SONG_INSTRUMENT sine;
    sine.name = "sine";
    for (int k = 0; k < LADDER_CYCLE; k++)
        sine.data.push_back((int8_t)lround(100 * sin(2 * M_PI * k / LADDER_CYCLE)));
    sine.loop_length = LADDER_CYCLE;
    song.instruments = {sine};
    add_pattern(song);
    add_pattern(song);
    song.orders = {0, 1};
    for (int n = 0; n < 16; n++) {
        int row = n * 5;
        SONG_CELL &cell = get_cell(song, row / SONG_ROWS, row % SONG_ROWS, 0);
        cell.note = make_note(3 + LADDER_STEPS[n] / 12, LADDER_STEPS[n] % 12);
        cell.instrument = 1;
        get_cell(song, (row + 4) / SONG_ROWS, (row + 4) % SONG_ROWS, 0).note = NOTE_CUT;
    }
    return make_s3m_file(song);
}

// The frequency the player computes for each note, on a silent driver.
std::vector<int> trace_sent_frequencies(const std::string &path)
{
    std::vector<int> sent;
    reopen_test_player(4);
    KAPLO *m = load_music_module(path.c_str());
    if (!m)
        return sent;
    start_module_playback(m, 0);
    for (int i = 0; i < 100000 && current_module; i++) {
        player_timer_tick();
        if (voice_output[0].started == -1)
            sent.push_back(voice_output[0].frequency);
    }
    free_music_module(m);
    close_music_player();
    return sent;
}

// The ladder as the menu song of the real game, heard through the sound
// driver: every note within 5 cents of the frequency the player computes,
// 2 cents on average. The mixer's step of 1/256 frame, rounded down, made
// these notes 1.7 to 49 cents flat when it stepped through the samples
// themselves.
TEST(GameMusic, MenuSongLadderPlaysInTune)
{
    std::vector<uint8_t> bytes = build_ladder_s3m();
    ASSERT_FALSE(bytes.empty());
    std::string s3m(bytes.begin(), bytes.end());
    std::string path = write_test_file("ladder.s3m", s3m);
    std::vector<int> sent = trace_sent_frequencies(path);
    unlink(path.c_str());
    ASSERT_EQ(sent.size(), 16u);

    GAME *game = prepare_game();
    ASSERT_TRUE(write_run_file(game, "letsdanc.s3m", s3m));
    double before = 0;
    AUDIO audio = hear_main_menu(game, 16 * 0.6 + 1.0, &before);
    double at = before;
    double total = 0, worst = 0;
    for (int n = 0; n < 16; n++) {
        // The notes sound near -40 dBFS at the default music volume; the cut
        // between them is digital silence.
        double start = find_sound_start(audio, at, 0.002);
        ASSERT_GE(start, 0.0) << "note " << n;
        double end = find_sound_end(audio, start, 0.002, 0.05);
        ASSERT_GT(end, start + 0.3) << "note " << n;
        double heard = measure_frequency_by_parts(audio, start + 0.06, end - start - 0.12) * LADDER_CYCLE;
        double cents = cents_between(heard, sent[n]);
        double flat_step = floor(sent[n] * 256.0 / AUDIO_RATE) / 256 * AUDIO_RATE;
        printf("note %2d: sent %5d Hz, heard %8.1f Hz, %+5.2f cents (the sample itself: %+6.2f), rms %.5f\n", n,
               sent[n], heard, cents, cents_between(flat_step, sent[n]), audio_rms(audio, start + 0.06, 0.3));
        EXPECT_LE(fabs(cents), 5.0) << "note " << n;
        total += fabs(cents);
        worst = fabs(cents) > worst ? fabs(cents) : worst;
        at = end;
    }
    printf("ladder: mean %.2f cents, worst %.2f cents\n", total / 16, worst);
    EXPECT_LE(total / 16, 2.0);
}

} // namespace
