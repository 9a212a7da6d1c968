// Switches the keyboard's Num Lock off before the game reads the keypad.
#ifndef ZELTO_PLATFORM_NUMLOCK_H
#define ZELTO_PLATFORM_NUMLOCK_H

// Through the X server's keyboard extension when a display can be opened
// ($DISPLAY); otherwise it does nothing.
void turn_num_lock_off(void);

#endif
