// Harness X display side: keys through xdotool, the game window, screenshots through ImageMagick or straight from the server, the Num Lock state.
#include "harness.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>

// Sends keys by running xdotool once per call, and watches the display through screenshots that
// import writes as PPM data. take_screenshot turns that data into an IMAGE, and the two screen
// waits compare shots with count_changed_pixels. The window and Num Lock checks instead open their
// own X connection for each call and close it again. An empty game->display makes these operations
// fail at once, and the waits pump the terminal between checks so the game's text output keeps
// being read.
static std::string seconds_text(int ms)
{
    char text[32];
    snprintf(text, sizeof(text), "%.3f", ms / 1000.0);
    return text;
}

static bool run_xdotool(GAME *game, const std::vector<std::string> &arguments)
{
    if (game->display.empty())
        return false;
    std::vector<std::string> argv = { "xdotool" };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_tool(game, argv, nullptr) == 0;
}

// One xdotool run for the whole press, so the hold time is not stretched by
// starting a second process.
bool press_key(GAME *game, const std::string &keysym, int hold_ms)
{
    // The sleep argument is in seconds, so a hold_ms of 50 is passed as "0.050".
    return run_xdotool(game, { "keydown", keysym, "sleep", seconds_text(hold_ms), "keyup", keysym });
}

bool type_x_text(GAME *game, const std::string &text, int delay_ms)
{
    // The "--" ends the options, so text that begins with a dash is typed and not parsed. Here the
    // delay is in milliseconds, unlike the sleep in press_key.
    return run_xdotool(game, { "type", "--delay", std::to_string(delay_ms), "--", text });
}

// Leaves the key held after xdotool has exited; a matching key_up has to release it.
bool key_down(GAME *game, const std::string &keysym)
{
    return run_xdotool(game, { "keydown", keysym });
}

bool key_up(GAME *game, const std::string &keysym)
{
    return run_xdotool(game, { "keyup", keysym });
}

// xdotool takes a number that is not a keysym name as a keycode.
bool press_keycode(GAME *game, int keycode, int hold_ms)
{
    return press_key(game, std::to_string(keycode), hold_ms);
}

bool keycode_down(GAME *game, int keycode)
{
    return key_down(game, std::to_string(keycode));
}

bool keycode_up(GAME *game, int keycode)
{
    return key_up(game, std::to_string(keycode));
}

int count_mapped_windows(GAME *game)
{
    Display *display = XOpenDisplay(game->display.c_str());
    if (!display)
        return 0;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    int mapped = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; i++) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                mapped++;
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return mapped;
}

// Allegro maps its window (a nameless one in fullscreen mode) only when a
// graphics mode is set.
static bool has_mapped_window(GAME *game)
{
    return count_mapped_windows(game) > 0;
}

// Checks at least once, even with a timeout of 0, and gives up early when the game has ended,
// since no window can come from it then.
bool wait_for_window(GAME *game, int timeout_ms)
{
    if (game->display.empty())
        return false;
    long long end = now_ms() + timeout_ms;
    for (;;) {
        if (has_mapped_window(game))
            return true;
        if (now_ms() >= end || !is_game_running(game))
            return false;
        pump_terminal(game, 50);
    }
}

// Skips blanks and "#" comments of a PPM header and reads one number.
static bool read_ppm_number(const std::string &data, size_t *at, int *value)
{
    while (*at < data.size()) {
        char c = data[*at];
        if (c == '#') {
            while (*at < data.size() && data[*at] != '\n')
                (*at)++;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            (*at)++;
        } else {
            break;
        }
    }
    // Remembering the start tells a missing number from a real 0: the result is true only if at
    // least one digit was read.
    size_t start = *at;
    long number = 0;
    // The limit is tested before each digit, so the value stops at 999999 at most and fits an int.
    // On return *at stands just behind the last digit taken.
    while (*at < data.size() && data[*at] >= '0' && data[*at] <= '9' && number < 100000)
        number = number * 10 + (data[(*at)++] - '0');
    *value = (int)number;
    return *at > start;
}

// Every failure returns the image as constructed; the size and pixels are filled in only after all
// checks have passed. Callers tell a good shot by width > 0.
IMAGE take_screenshot(GAME *game)
{
    IMAGE image;
    std::string data;
    if (game->display.empty() ||
        run_tool(game, { "import", "-display", game->display, "-window", "root", "-depth", "8", "ppm:-" }, &data) != 0)
        return image;
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6')
        return image;
    size_t at = 2;
    int width, height, maximum;
    if (!read_ppm_number(data, &at, &width) || !read_ppm_number(data, &at, &height) ||
        !read_ppm_number(data, &at, &maximum) || maximum != 255)
        return image;
    // Exactly one byte is skipped, because the first pixel bytes may themselves have the value of
    // a blank.
    at++; // the one blank after the header
    // The casts come before the multiplication so that large header values do not overflow int. A
    // 640 x 480 shot needs 921600 bytes.
    size_t size = (size_t)width * (size_t)height * 3;
    if (at + size > data.size())
        return image;
    image.width = width;
    image.height = height;
    image.rgb.assign(data.begin() + (long)at, data.begin() + (long)(at + size));
    return image;
}

// The root window through one connection, as the server holds it; false when
// it cannot be read.
static bool read_root_image(Display *display, IMAGE *image)
{
    XWindowAttributes attributes;
    Window root = DefaultRootWindow(display);
    if (!XGetWindowAttributes(display, root, &attributes))
        return false;
    XImage *x_image = XGetImage(display, root, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                                AllPlanes, ZPixmap);
    if (!x_image)
        return false;
    image->width = attributes.width;
    image->height = attributes.height;
    image->rgb.resize((size_t)image->width * (size_t)image->height * 3);
    // Each mask's lowest set bit tells how far its eight bits are shifted
    // (a 24-bit TrueColor screen, as the harness's Xvfb has).
    const unsigned long masks[3] = { x_image->red_mask, x_image->green_mask, x_image->blue_mask };
    int shifts[3];
    for (int c = 0; c < 3; c++) {
        shifts[c] = 0;
        while (masks[c] && !((masks[c] >> shifts[c]) & 1))
            shifts[c]++;
    }
    unsigned char *out = image->rgb.data();
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            const unsigned long pixel = XGetPixel(x_image, x, y);
            for (int c = 0; c < 3; c++)
                *out++ = (unsigned char)((pixel & masks[c]) >> shifts[c]);
        }
    XDestroyImage(x_image);
    return true;
}

bool watch_screen(GAME *game, int timeout_ms, bool (*look)(const IMAGE &shot, long long at_ms, void *context),
                  void *context)
{
    if (game->display.empty())
        return false;
    Display *display = XOpenDisplay(game->display.c_str());
    if (!display)
        return false;
    bool seen = false;
    IMAGE shot;
    for (long long end = now_ms() + timeout_ms; !seen && now_ms() < end;) {
        pump_terminal(game, 0);
        if (read_root_image(display, &shot))
            seen = look(shot, now_ms(), context);
    }
    XCloseDisplay(display);
    return seen;
}

RGB_PIXEL image_pixel(const IMAGE &image, int x, int y)
{
    // No colour byte can be -1, so this marks a point outside the image.
    RGB_PIXEL pixel = { -1, -1, -1 };
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return pixel;
    // Rows are stored from the top without padding, three bytes a pixel: at width 640, x = 2, y =
    // 1 starts at (640 + 2) * 3 = 1926.
    const unsigned char *p = &image.rgb[((size_t)y * (size_t)image.width + (size_t)x) * 3];
    pixel.r = p[0];
    pixel.g = p[1];
    pixel.b = p[2];
    return pixel;
}

bool save_image(const IMAGE &image, const std::string &path)
{
    FILE *out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    fprintf(out, "P6\n%d %d\n255\n", image.width, image.height);
    bool ok = fwrite(image.rgb.data(), 1, image.rgb.size(), out) == image.rgb.size();
    // fclose comes first so that the file is closed even after a failed write. Its result counts
    // too, since buffered data may fail to reach the disk only then.
    return fclose(out) == 0 && ok;
}

// Returns -1 when the sizes differ, which callers must keep apart from 0, meaning no difference. A
// pixel counts once however many of its channels changed.
long count_changed_pixels(const IMAGE &a, const IMAGE &b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return -1;
    long changed = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
            changed++;
    return changed;
}

bool wait_for_screen_change(GAME *game, const IMAGE &reference, long min_pixels, int timeout_ms, IMAGE *result)
{
    long long end = now_ms() + timeout_ms;
    for (;;) {
        IMAGE shot = take_screenshot(game);
        long changed = count_changed_pixels(reference, shot);
        // A different size counts as a change if the new shot worked, as after a switch of
        // graphics mode; a failed shot does not, and the loop tries again.
        bool done = changed < 0 ? shot.width > 0 : changed >= min_pixels;
        if (done || now_ms() >= end) {
            // The last shot is handed over on a timeout too, so the caller can inspect it. A null
            // result is allowed.
            if (result)
                *result = shot;
            return done;
        }
        pump_terminal(game, 50);
    }
}

bool wait_for_screen_still(GAME *game, int quiet_ms, int timeout_ms, IMAGE *result)
{
    long long end = now_ms() + timeout_ms;
    IMAGE last = take_screenshot(game);
    for (;;) {
        pause_ms(game, quiet_ms);
        IMAGE shot = take_screenshot(game);
        // Two failed shots would compare as equal, so the width test keeps them from passing as a
        // still screen.
        bool still = shot.width > 0 && count_changed_pixels(last, shot) == 0;
        if (still || now_ms() >= end) {
            if (result)
                *result = shot;
            return still;
        }
        // Each shot is compared with the one just before it, so the screen may settle on any
        // picture, not only the first.
        last = shot;
    }
}

// Returns 1 for on, 0 for off and -1 when the state cannot be found out.
int is_num_lock_on(GAME *game)
{
    if (game->display.empty())
        return -1;
    Display *display = XOpenDisplay(game->display.c_str());
    if (!display)
        return -1;
    int result = -1;
    XkbStateRec state;
    // Which modifier bit stands for Num Lock depends on the keyboard map, so it is looked up. A
    // mask of 0 means no modifier has it, and the result stays -1.
    unsigned int mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    if (mask && XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        result = (state.locked_mods & mask) ? 1 : 0;
    XCloseDisplay(display);
    return result;
}
