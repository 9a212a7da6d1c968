// The screen curtain: a black override-redirect window of its own X connection, kept above every window mapped while it is up.
#include "screen_curtain.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <thread>

struct SCREEN_CURTAIN {
    std::thread keeper;         // owns the connection while the curtain is up
    std::atomic<bool> lifting;  // set by the caller to end the keeper
};

static SCREEN_CURTAIN curtain;

// A window made after the curtain goes on top of it, and X keeps no window
// above the others by itself: each one made, mapped or restacked beside the
// curtain sends it to the top again at once. The driver's fullscreen window
// is made anew on each mode set.
static void keep_curtain_on_top(Display *display, Window window)
{
    struct pollfd connection = { ConnectionNumber(display), POLLIN, 0 };
    while (!curtain.lifting) {
        bool covered = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if ((event.type == CreateNotify && event.xcreatewindow.window != window) ||
                (event.type == MapNotify && event.xmap.window != window) ||
                (event.type == ConfigureNotify && event.xconfigure.window != window))
                covered = true;
        }
        if (covered) {
            XRaiseWindow(display, window);
            XFlush(display);
        }
        poll(&connection, 1, 1);
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
}

void cover_screen_with_curtain(void)
{
    if (curtain.keeper.joinable())
        return;
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, root, 0, 0, (unsigned)DisplayWidth(display, screen),
                                        (unsigned)DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWBorderPixel | CWOverrideRedirect, &attributes);
    XSelectInput(display, root, SubstructureNotifyMask);
    XMapRaised(display, window);
    // The curtain is on the screen before the caller goes on.
    XSync(display, False);
    curtain.lifting = false;
    curtain.keeper = std::thread(keep_curtain_on_top, display, window);
}

void remove_screen_curtain(void)
{
    if (!curtain.keeper.joinable())
        return;
    curtain.lifting = true;
    curtain.keeper.join();
}
