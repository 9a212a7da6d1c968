// A black window over the whole X screen, to hide what a graphics mode switch shows while it happens.
#ifndef ZELTO_PLATFORM_SCREEN_CURTAIN_H
#define ZELTO_PLATFORM_SCREEN_CURTAIN_H

// Maps a black window above everything on the display named by $DISPLAY and
// waits until the server has drawn it. Without a display, or when the window
// cannot be made, it does nothing.
void cover_screen_with_curtain(void);

// Takes the curtain away; the windows under it are drawn anew. Does nothing
// when no curtain is up.
void remove_screen_curtain(void);

#endif
