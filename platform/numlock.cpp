// Num Lock off through the X keyboard extension (XkbLockModifiers on the Num Lock modifier).
#include "numlock.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

void turn_num_lock_off(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display)
        return;
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        unsigned int mask = XkbKeysymToModifiers(display, XK_Num_Lock);
        if (mask) {
            XkbLockModifiers(display, XkbUseCoreKbd, mask, 0);
            XSync(display, False);
        }
    }
    XCloseDisplay(display);
}
