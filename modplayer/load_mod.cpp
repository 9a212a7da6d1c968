// Protracker MOD files with 31 or 15 samples: detection, loading and description.
#include "loaders.h"
#include "modfile.h"

int detect_31_sample_mod(const char *path) { return -1; }
int detect_15_sample_mod(const char *path) { return 0; }
KAPLO *load_protracker_module(const char *path, int samples) { return nullptr; }
int describe_protracker_module(const char *path, int samples, MODULE_SUMMARY *out) { return -1; }

int count_used_patterns(const int32_t *orders, int n)
{
    int highest = 0;
    for (int i = 0; i < n; i++)
        if (orders[i] > highest)
            highest = orders[i];
    return highest + 1;
}
