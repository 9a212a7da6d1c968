// Fuzz target for config.cfg: any bytes load as settings in their ranges, and what is saved loads back as the same settings.
#include "../startup/fuzz_files.h"
#include "../startup/settings_values.h"
#include "settings.h"

#include <cstring>
#include <vector>

static bool is_level(int32_t v)
{
    // 255 is 15 x 17, so sixteen values pass: 34 does, 35 does not.
    return v >= 0 && v <= 255 && v % 17 == 0;
}

// Indexes follow the order in which current_settings() lists its values, and v must hold at least
// 27 of them, as no length is checked here. A reordering there has to be repeated here.
static void require_settings_in_range(const std::vector<int32_t> &v)
{
    for (int i = 0; i < 15; i++)
        require(v[i] >= 0 && v[i] <= 107, "a key code is 0..107");
    require((v[15] == -1 || v[15] == 0) && (v[16] == -1 || v[16] == 0), "a switch is -1 or 0");
    require(is_level(v[17]) && is_level(v[19]) && is_level(v[20]), "a level is 0..255 in steps of 17");
    require(v[18] == 8 || v[18] == 16 || v[18] == 32 || v[18] == 64, "the voice count is 8, 16, 32 or 64");
    // Two groups of three speeds: p = 0 reads 21 to 23, p = 1 reads 24 to 26. Only the soft-drop
    // speed may be 0.
    for (int p = 0; p < 2; p++) {
        require(v[21 + 3 * p] >= 1 && v[21 + 3 * p] <= 20, "a sideways speed is 1..20");
        require(v[22 + 3 * p] >= 0 && v[22 + 3 * p] <= 20, "a soft-drop speed is 0..20");
        require(v[23 + 3 * p] >= 1 && v[23 + 3 * p] <= 20, "a rotation speed is 1..20");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_fuzz_folder();
    write_fuzz_file("config.cfg", data, size);
    load_config();
    // Kept as the reference for both later comparisons, since the calls below set the settings
    // again.
    std::vector<int32_t> loaded = current_settings();
    require_settings_in_range(loaded);

    // The repairs as plain data give the same settings from the same bytes.
    apply_config_bytes(data, size < CONFIG_FILE_SIZE ? (int)size : CONFIG_FILE_SIZE);
    // Input past CONFIG_FILE_SIZE was cut off for this call, so extra bytes in the file must not
    // change what load_config gives.
    require(current_settings() == loaded, "apply_config_bytes repairs as load_config does");

    save_config();
    // The spare byte in saved exposes an overlong file: fread would then return 28, not 27.
    unsigned char expected[CONFIG_FILE_SIZE], saved[CONFIG_FILE_SIZE + 1];
    make_config_bytes(expected);
    FILE *f = fopen("config.cfg", "rb");
    require(f != nullptr, "the saved file opens");
    size_t got = fread(saved, 1, sizeof saved, f);
    fclose(f);
    require(got == CONFIG_FILE_SIZE && memcmp(saved, expected, CONFIG_FILE_SIZE) == 0,
            "save_config writes the 27 bytes of the current settings");

    load_config();
    require(current_settings() == loaded, "a saved file loads back as the settings it was saved from");
    return 0;
}
