// Fuzz target: damaged JPEG files, decoded at every colour depth with varied options.
#include "../startup/fuzz_files.h"
#include "jpeg_loader.h"

#include <stdio.h>
#include <jpeglib.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

typedef std::vector<unsigned char> BYTES;

static std::string input_path;
static BYTES pictures[4];   // baseline colour, progressive, grey, restart markers

// libjpeg's decoder is not instrumented, so the fuzzer cannot learn the
// format from scratch; it damages real pictures made here instead.
static BYTES encode_picture(int components, bool progressive, int restart_rows)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 40;
    cinfo.image_height = 24;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 60, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = restart_rows;
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[40 * 3];
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int i = 0; i < 40 * components; i++)
            row[i] = (unsigned char)(i * 11 + cinfo.next_scanline * 17);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    BYTES out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

static void prepare(void)
{
    install_allegro_for_fuzzing();
    input_path = fuzz_scratch_folder() + "/fuzz_jpeg_" + std::to_string(getpid()) + ".jpg";
    pictures[0] = encode_picture(3, false, 0);
    pictures[1] = encode_picture(3, true, 0);
    pictures[2] = encode_picture(1, false, 0);
    pictures[3] = encode_picture(3, false, 1);
}

// Byte 2 picks the file: below 128 the rest of the input is the file as it
// stands; otherwise one of the pictures above, cut to a length and patched by
// the rest of the input as (offset high, offset low, value) triples.
static BYTES make_file(const uint8_t *data, size_t size)
{
    if (data[0] < 128)
        return BYTES(data + 1, data + size);
    BYTES file = pictures[data[0] % 4];
    if (size >= 3) {
        size_t keep = ((size_t)data[1] << 8 | data[2]) % (file.size() + 1);
        if (keep > 0)
            file.resize(keep);
    }
    for (size_t i = 3; i + 2 < size && !file.empty(); i += 3) {
        size_t offset = ((size_t)data[i] << 8 | data[i + 1]) % file.size();
        file[offset] = data[i + 2];
    }
    return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        prepare();
        ready = true;
    }
    if (size < 3)
        return 0;
    // Byte 0 picks the depth, byte 1 the options.
    static const int depths[] = {8, 15, 16, 24, 32};
    int depth = depths[data[0] % 5];
    JPEG_OPTIONS options = {data[1] & 1, 1 << ((data[1] >> 1) & 3), (data[1] >> 3) & 1,
                            (data[1] >> 4) * 16, 256 - (data[1] >> 4) * 16};
    BYTES file = make_file(data + 2, size - 2);
    FILE *f = fopen(input_path.c_str(), "wb");
    if (!f)
        return 0;
    if (!file.empty())
        fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    set_color_depth(depth);
    PALETTE pal;
    BITMAP *bmp = load_jpeg_ex(input_path.c_str(), pal, options);
    if (bmp)
        destroy_bitmap(bmp);
    remove(input_path.c_str());
    return 0;
}
