// The switch from the menus to the credits' 8-bit mode as the player sees it, frame by frame from the confirmed quit.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// What one screenshot showed.
struct FRAME_NOTE {
    long long at_ms;
    bool solid;        // every pixel the colour of the first
    RGB_PIXEL colour;  // the first pixel's
    long lit;          // pixels that are not black
    bool grey;         // every lit pixel grey, as the credits' palette makes them
};

struct WATCH {
    long long start_ms;
    long long switched_ms;  // the first black-or-grey frame's; 0 before it
    std::vector<FRAME_NOTE> notes;
};

// How long the credits may take from the switch to their first frame (one
// frame comes every three ticks), with room for a loaded machine.
const int FIRST_FRAME_MS = 5000;

FRAME_NOTE note_frame(const IMAGE &shot, long long at_ms)
{
    FRAME_NOTE note = { at_ms, true, image_pixel(shot, 0, 0), 0, true };
    const unsigned char *p = shot.rgb.data();
    for (size_t i = 0; i < shot.rgb.size(); i += 3) {
        if (p[i] != note.colour.r || p[i + 1] != note.colour.g || p[i + 2] != note.colour.b)
            note.solid = false;
        if (p[i] || p[i + 1] || p[i + 2]) {
            note.lit++;
            if (p[i] != p[i + 1] || p[i] != p[i + 2])
                note.grey = false;
        }
    }
    return note;
}

bool is_solid_colour(const FRAME_NOTE &note)
{
    return note.solid && note.lit > 0;
}

// The starfield: grey streaks on black, most of the screen black.
bool is_starfield(const FRAME_NOTE &note)
{
    return note.grey && note.lit >= 50 && note.lit < 640L * 480 / 10;
}

bool look_until_starfield(const IMAGE &shot, long long at_ms, void *context)
{
    WATCH *watch = (WATCH *)context;
    watch->notes.push_back(note_frame(shot, at_ms));
    if (watch->notes.back().grey && !watch->switched_ms)
        watch->switched_ms = at_ms;
    return is_starfield(watch->notes.back()) || (watch->switched_ms && at_ms - watch->switched_ms > FIRST_FRAME_MS);
}

std::string describe(const WATCH &watch, size_t from, size_t to)
{
    std::string text;
    char line[120];
    for (size_t i = from; i < to && i < watch.notes.size(); i++) {
        const FRAME_NOTE &n = watch.notes[i];
        snprintf(line, sizeof line, "%6lld ms: %s %d,%d,%d, %ld lit%s\n", n.at_ms - watch.start_ms,
                 n.solid ? "solid" : "mixed", n.colour.r, n.colour.g, n.colour.b, n.lit, n.grey ? ", grey" : "");
        text += line;
    }
    return text;
}

// While it sets an 8-bit mode, Allegro's X11 fullscreen driver shows a new
// window in a solid colour of its own (another on each run) for some
// milliseconds; the game keeps it under a black curtain. So from the
// confirmed quit to the starfield no frame is one solid colour but black:
// first the menus' pictures, then, from the first black-or-grey frame on
// (the menus' window gone), black or grey frames only: colour 0 black and
// the screen cleared before the first frame, the starfield in the credits'
// palette after it.
TEST(CreditsStart, FromTheQuitToTheStarfieldNoFrameIsASolidColour)
{
    GAME_OPTIONS options;
    options.sound = SOUND_DISCARD;
    GAME *game = prepare_game();
    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)) << game->output;   // 16 bits
    settled_screen(game);

    confirm_quit(game);
    WATCH watch = { now_ms(), 0, {} };
    // The music's fade and the quit sample come first; a loaded machine
    // stretches them.
    watch_screen(game, 30000, look_until_starfield, &watch);
    ASSERT_FALSE(watch.notes.empty());
    ASSERT_TRUE(is_starfield(watch.notes.back())) << "no starfield; the last frames:\n"
                                                  << describe(watch, watch.notes.size() - std::min<size_t>(5, watch.notes.size()), watch.notes.size());

    size_t first = watch.notes.size();
    std::string wrong;
    for (size_t i = 0; i < watch.notes.size(); i++) {
        const FRAME_NOTE &n = watch.notes[i];
        if (n.grey && first == watch.notes.size())
            first = i;
        if (is_solid_colour(n) || (i >= first && !n.grey))
            wrong += describe(watch, i, i + 1);
    }
    EXPECT_EQ(wrong, "") << "frames that are one colour, or neither black nor grey after the switch";
    // The curtain is gone: the credits' window is the only one.
    EXPECT_EQ(count_mapped_windows(game), 1);
    printf("%zu frames in %lld ms, the switch at %lld ms\n", watch.notes.size(),
           watch.notes.back().at_ms - watch.start_ms, watch.switched_ms - watch.start_ms);
    EXPECT_EQ(leave_credits(game), 0) << game->output;
    stop_game(game);
}

}  // namespace
