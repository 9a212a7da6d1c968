// The real game with a hostile menu song: an S3M whose 255 instruments all play one 8 MB block takes about its own size.
#include "harness.h"
#include "process_status.h"
#include "s3m_builder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The game's peak resident size in bytes (VmHWM), or -1.
long long read_peak_resident(pid_t pid)
{
    return read_status_bytes("VmHWM:", ("/proc/" + std::to_string(pid) + "/status").c_str());
}

// The game's peak resident size once its main menu is up and the menu song
// plays: the shipped song, or song in its place.
long long measure_peak_at_main_menu(const BYTES *song)
{
    GAME *game = prepare_game();
    if (song) {
        EXPECT_TRUE(write_run_file(game, "letsdanc.s3m", std::string(song->data.begin(), song->data.end())));
    }
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    long long peak = -1;
    if (start_to_graphics_mode(game, options, 1, 30000)) {
        settled_screen(game);
        // The song may still be loading: the peak is read until it has held
        // still for a second.
        peak = read_peak_resident(game->pid);
        for (long long end = now_ms() + 15000, still_since = now_ms(); now_ms() < end && now_ms() - still_since < 1000;) {
            sleep_ms(100);
            long long now = read_peak_resident(game->pid);
            if (now != peak)
                still_since = now_ms();
            peak = now;
        }
        EXPECT_TRUE(is_game_running(game)) << game->output;
    } else {
        ADD_FAILURE() << game->output;
    }
    stop_game(game);
    return peak;
}

// Broke: each instrument loaded the block whole, and the game reached 1.95 GB
// at the main menu. Now it stays within a small multiple of the file's size
// above what it takes with its own menu song, besides the mixer's copy of
// the block, which the player holds to 64 MB for any module.
TEST(HostileSongE2E, InstrumentsOnOneBlockTakeAboutTheFilesSize)
{
    BYTES song = build_s3m_on_one_block(255, 8000000);
    long long shipped = measure_peak_at_main_menu(nullptr);
    long long hostile = measure_peak_at_main_menu(&song);
    ASSERT_GT(shipped, 0);
    ASSERT_GT(hostile, 0);
    RecordProperty("shipped_peak", std::to_string(shipped));
    RecordProperty("hostile_peak", std::to_string(hostile));
    const long long MIXER_COPIES_LIMIT = 64LL * 1024 * 1024;
    EXPECT_LT(hostile - shipped, 3LL * (long long)song.size() + MIXER_COPIES_LIMIT)
        << "peak " << hostile << " bytes against " << shipped << " with the shipped song";
}

} // namespace
