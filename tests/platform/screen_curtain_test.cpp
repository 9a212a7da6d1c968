// The screen curtain on a private display: black over windows made while it is up, gone without a trace, nothing without a display.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <stdlib.h>

#include <string>

#include "harness.h"
#include "screen_curtain.h"

namespace {

bool is_all(const IMAGE &shot, unsigned char r, unsigned char g, unsigned char b)
{
    if (shot.width == 0)
        return false;
    for (size_t i = 0; i < shot.rgb.size(); i += 3)
        if (shot.rgb[i] != r || shot.rgb[i + 1] != g || shot.rgb[i + 2] != b)
            return false;
    return true;
}

// A window as the fullscreen driver makes one for a new mode: override-
// redirect, the size of the screen, a colour of its own, made and mapped
// in one go.
Window map_red_window(Display *display)
{
    const int screen = DefaultScreen(display);
    XColor red = {};
    red.red = 0xffff;
    XAllocColor(display, DefaultColormap(display, screen), &red);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = red.pixel;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

TEST(ScreenCurtain, CoversWindowsMadeWhileItIsUpAndLeavesThemShownAfter)
{
    GAME *game = prepare_game();
    ASSERT_TRUE(start_display(game, false));
    const char *old_display = getenv("DISPLAY");
    const std::string kept = old_display ? old_display : "";
    setenv("DISPLAY", game->display.c_str(), 1);
    Display *display = XOpenDisplay(game->display.c_str());
    ASSERT_TRUE(display);

    cover_screen_with_curtain();
    EXPECT_EQ(count_mapped_windows(game), 1);
    const Window window = map_red_window(display);
    pause_ms(game, 100);
    EXPECT_EQ(count_mapped_windows(game), 2);
    EXPECT_TRUE(is_all(take_screenshot(game), 0, 0, 0)) << "the new window shows above the curtain";

    remove_screen_curtain();
    EXPECT_EQ(count_mapped_windows(game), 1);
    pause_ms(game, 100);
    EXPECT_TRUE(is_all(take_screenshot(game), 255, 0, 0)) << "the window under the curtain is not drawn again";
    remove_screen_curtain();   // a second time does nothing

    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (old_display)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
    stop_game(game);
}

TEST(ScreenCurtain, DoesNothingWithoutADisplay)
{
    const char *old_display = getenv("DISPLAY");
    const std::string kept = old_display ? old_display : "";
    for (const char *value : { "", ":999" }) {
        setenv("DISPLAY", value, 1);
        cover_screen_with_curtain();
        remove_screen_curtain();
    }
    unsetenv("DISPLAY");
    cover_screen_with_curtain();
    remove_screen_curtain();
    if (old_display)
        setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
