// Writes the MOD file images that the tests describe.
#include "mod_builder.h"

// The file up to its patterns: title, the sample headers (missing ones are
// empty), song length, restart, 128 order bytes and, for 31 samples, the tag.
BYTES mod_header(int samples, const std::vector<MOD_SAMPLE_HEADER> &headers, int song_length,
                 int restart, const std::vector<int> &orders, const char *tag,
                 const char *title)
{
    BYTES b;
    b.text(title, 20);
    for (int i = 0; i < samples; i++) {
        MOD_SAMPLE_HEADER h = i < (int)headers.size() ? headers[i] : MOD_SAMPLE_HEADER{0, 0, 0, 0, 0};
        b.text("sample name", 22).be16(h.length_words).u8(h.finetune).u8(h.volume);
        b.be16(h.loop_start_words).be16(h.loop_length_words);
    }
    b.u8(song_length).u8(restart);
    for (int i = 0; i < 128; i++)
        b.u8(i < (int)orders.size() ? orders[i] : 0);
    if (samples == 31)
        b.text(tag, 4);
    return b;
}

// One cell as stored: sample number split over b0 and b2, 12-bit period, effect, parameter.
uint32_t mod_cell(int sample, int period, int effect, int param)
{
    return ((uint32_t)(sample & 0xF0) << 24) | ((uint32_t)(period & 0xFFF) << 16)
           | ((uint32_t)(sample & 0x0F) << 12) | ((uint32_t)(effect & 15) << 8) | (uint32_t)(param & 255);
}
