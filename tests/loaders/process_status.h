// Reading a process's memory figures from /proc: the loaders' memory tests and the hostile-song game test.
#ifndef ZELTO_TESTS_PROCESS_STATUS_H
#define ZELTO_TESTS_PROCESS_STATUS_H

#include <cstdio>
#include <cstring>

// A field of a process's status ("VmRSS:", "VmHWM:") in bytes, or -1; this
// process's unless status names another's ("/proc/PID/status").
inline long long read_status_bytes(const char *field, const char *status = "/proc/self/status")
{
    FILE *f = fopen(status, "r");
    if (!f)
        return -1;
    char line[256];
    long long kilobytes = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0 && sscanf(line + n, "%lld", &kilobytes) == 1)
            break;
    fclose(f);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

#endif
