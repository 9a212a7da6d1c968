// Modules of every format at the sizes real songs have, for the load benchmark: busy patterns and noisy samples.
#ifndef ZELTO_TESTS_SIZED_MODULES_H
#define ZELTO_TESTS_SIZED_MODULES_H

#include <cstdint>
#include <string>
#include <vector>

struct SIZED_MODULE {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A 4-channel 31-sample MOD (about 300 KB); S3M, XM and own-format songs of
// about 64 KB and 1 MB; the 1 MB S3M and XM inside Unreal packages.
std::vector<SIZED_MODULE> make_sized_modules();

// A 32-channel XM of about 1.45 MB with 8-bit samples whose song plays every
// one of its 60 orders once: the size of the largest real module.
std::vector<uint8_t> make_large_xm();

#endif
