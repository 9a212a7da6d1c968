// The harness and the platform layers against real programs: window, screenshot, X keys into key[], captured sound, no sound card, Num Lock.
#include <gtest/gtest.h>

#include <set>
#include <stdlib.h>
#include <string>

#include "harness.h"

static GAME *start_probe(const char *mode, SOUND_MODE sound)
{
    GAME_OPTIONS options;
    options.program = CONIO_PROBE;
    options.arguments = { mode };
    options.sound = sound;
    return launch_game(options);
}

TEST(Harness, ScreenshotAndKeysReachTheProgram)
{
    GAME *probe = start_probe("window", SOUND_DISCARD);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_for_window(probe, 20000)) << probe->output;
    ASSERT_TRUE(wait_for_text(probe, "window", 10000));
    IMAGE before = take_screenshot(probe);
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(before.height, 480);
    IMAGE shot;
    // The picture may be drawn a moment after the window shows.
    for (long long end = now_ms() + 10000; now_ms() < end; sleep_ms(50)) {
        shot = take_screenshot(probe);
        if (image_pixel(shot, 150, 100).r == 255)
            break;
    }
    // Nothing moves on this picture.
    EXPECT_TRUE(wait_for_screen_still(probe, 200, 5000, nullptr));
    const struct { int x, y, r, g, b; } pixels[] = {
        { 100, 50, 255, 0, 0 }, { 199, 149, 255, 0, 0 }, { 200, 150, 0, 0, 255 }, { 0, 0, 0, 0, 255 },
        { 639, 479, 0, 0, 255 },
    };
    for (const auto &p : pixels) {
        RGB_PIXEL pixel = image_pixel(shot, p.x, p.y);
        EXPECT_EQ(pixel.r, p.r) << p.x << "," << p.y;
        EXPECT_EQ(pixel.g, p.g) << p.x << "," << p.y;
        EXPECT_EQ(pixel.b, p.b) << p.x << "," << p.y;
    }

    // Each key is held long enough to show in key[]; right-hand modifiers
    // arrive as themselves, not as their left-hand twins.
    EXPECT_TRUE(press_key(probe, "Left"));
    EXPECT_TRUE(press_key(probe, "a"));
    EXPECT_TRUE(press_keycode(probe, X_KEYCODE_RIGHT_SHIFT));
    EXPECT_TRUE(press_keycode(probe, X_KEYCODE_RIGHT_CONTROL));
    EXPECT_TRUE(press_keycode(probe, X_KEYCODE_ALTGR));
    EXPECT_TRUE(press_keycode(probe, X_KEYCODE_LEFT_SHIFT));
    EXPECT_TRUE(type_x_text(probe, "Zq1"));
    EXPECT_TRUE(press_key(probe, "Escape"));
    EXPECT_EQ(wait_for_exit(probe, 10000), 0);
    std::multiset<int> held;
    std::string typed;
    for (size_t at = probe->output.find("held "); at != std::string::npos; at = probe->output.find("held ", at + 1))
        held.insert(atoi(probe->output.c_str() + at + 5));
    for (size_t at = probe->output.find("typed "); at != std::string::npos; at = probe->output.find("typed ", at + 1))
        typed += probe->output[at + 6];
    // Keys seen in one poll come out in index order, so compare as a set.
    // Left Shift twice: by keycode, and for the capital Z (26); Q 17, 1 is 28.
    EXPECT_EQ(held, std::multiset<int>({ 82, 1, 97, 99, 101, 96, 96, 26, 17, 28, 59 })) << probe->output;
    // The key buffer: Left (no character), a, Z, q, 1.
    EXPECT_EQ(typed, std::string("\0aZq1", 5));
    stop_game(probe);
}

TEST(Harness, CapturedSoundIsTheMixedToneAtRealTimePace)
{
    GAME *probe = start_probe("tone", SOUND_CAPTURE);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(wait_for_text(probe, "playing", 20000)) << screen_text(probe);
    EXPECT_TRUE(wait_for_text(probe, "sound: Alsa", 1000)) << screen_text(probe);
    ASSERT_TRUE(wait_for_audio(probe, 0.5, 10000));
    long long start = now_ms();
    double seconds_at_start = audio_seconds(read_audio_capture(probe));
    pause_ms(probe, 1500);
    AUDIO audio = read_audio_capture(probe);
    double written = audio_seconds(audio) - seconds_at_start;
    double elapsed = (now_ms() - start) / 1000.0;
    // Real time, not the 2.3 times faster pace of other fragment sizes; wide
    // enough for a loaded machine.
    EXPECT_GT(written / elapsed, 0.6) << written << " s of sound in " << elapsed << " s";
    EXPECT_LT(written / elapsed, 1.5) << written << " s of sound in " << elapsed << " s";
    double end = audio_seconds(audio);
    EXPECT_NEAR(estimate_pitch(audio, end - 0.5, 0.4), 440.0, 2.0);
    EXPECT_GT(audio_rms(audio, end - 0.5, 0.4), 0.05);
    type_key(probe, " ");
    EXPECT_EQ(wait_for_exit(probe, 10000), 0);
    stop_game(probe);
}

TEST(Harness, NoSoundCardMakesAutodetectFailAndTheFallbackWork)
{
    GAME *probe = start_probe("tone", SOUND_NONE);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(wait_for_text(probe, "no sound card; fallback ok", 20000)) << screen_text(probe);
    type_key(probe, " ");
    EXPECT_EQ(wait_for_exit(probe, 10000), 0);
    stop_game(probe);
}

TEST(Harness, NumLockIsTurnedOffThroughTheDisplay)
{
    GAME *game = prepare_game();
    ASSERT_TRUE(start_display(game, false));
    ASSERT_TRUE(press_keycode(game, X_KEYCODE_NUM_LOCK));
    ASSERT_EQ(is_num_lock_on(game), 1);
    GAME_OPTIONS options;
    options.program = CONIO_PROBE;
    options.arguments = { "numlock" };
    options.sound = SOUND_DISCARD;
    ASSERT_TRUE(start_game(game, options));
    ASSERT_TRUE(wait_for_text(game, "done", 10000)) << screen_text(game);
    EXPECT_EQ(is_num_lock_on(game), 0);
    type_key(game, " ");
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);

    // Without a display it does nothing and does not fail.
    options.environment = { "DISPLAY=" };
    game = launch_game(options);
    ASSERT_TRUE(game);
    ASSERT_TRUE(wait_for_text(game, "done", 10000)) << screen_text(game);
    type_key(game, " ");
    EXPECT_EQ(wait_for_exit(game, 10000), 0);
    stop_game(game);
}
