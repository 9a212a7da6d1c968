// Memory locking of code and data used at interrupt time: nothing is paged out from under a Linux timer thread, so these do nothing.
#ifndef ZELTO_PLATFORM_DPMI_H
#define ZELTO_PLATFORM_DPMI_H

// Allegro's LOCK_FUNCTION, LOCK_VARIABLE and END_OF_FUNCTION are already
// empty on Linux (allegro.h); these stand for the direct calls. Both report
// success (0).
static inline int _go32_dpmi_lock_code(void *address, unsigned long size)
{
    (void)address;
    (void)size;
    return 0;
}

static inline int _go32_dpmi_lock_data(void *address, unsigned long size)
{
    (void)address;
    (void)size;
    return 0;
}

#endif
