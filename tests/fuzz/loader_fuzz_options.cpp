// The address checker's settings for the module loader fuzz targets.

// A short quarantine: the loaders free a module's blocks right after making
// them, thousands of times a second, and with the checker's usual 256 MB
// every block lands on fresh memory the kernel has to map first. 32 MB still
// holds far more than a real-sized input frees, so a use after free within
// one input is caught as before.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=32";
}
