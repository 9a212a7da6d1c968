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

#endif
