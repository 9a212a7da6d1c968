// Test pictures made with libjpeg's encoder, libjpeg's own decode for comparison, and a pictures datafile.
#include "jpeg_fixtures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <jpeglib.h>

// Makes JPEG bytes from a pixel function, decodes such bytes with plain libjpeg as the yardstick
// for the loader, and packs them into a datafile or a temporary folder. The pattern here is the
// default pixel source of encode_jpeg; its casts wrap at 256, so x = 40, y = 0 gives 280 - 256 =
// 24 in the first component, which makes sharp jumps among smooth slopes. libjpeg's standard error
// handler ends the process on a fatal error, so recipes and reference pictures must be valid.
void pattern_pixels(int x, int y, int components, unsigned char *out)
{
    unsigned char v[4] = {(unsigned char)(x * 7 + y), (unsigned char)(y * 5),
                          (unsigned char)((x / 8 + y / 8) % 2 ? 230 : 20), (unsigned char)(x ^ y)};
    for (int c = 0; c < components; c++)
        out[c] = v[c];
}

BYTES encode_jpeg(const PICTURE_RECIPE &recipe, PIXEL_SOURCE source)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // With a null buffer libjpeg allocates the memory itself, grows it as needed and leaves it to
    // the caller to free.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = (JDIMENSION)recipe.width;
    cinfo.image_height = (JDIMENSION)recipe.height;
    cinfo.input_components = recipe.components;
    cinfo.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : recipe.components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults are derived from in_color_space, so that is set first; the colour space,
    // quality and progressive calls below then change the defaults and would be lost if made
    // earlier.
    jpeg_set_defaults(&cinfo);
    if (recipe.rgb_coded)
        jpeg_set_colorspace(&cinfo, JCS_RGB);
    jpeg_set_quality(&cinfo, recipe.quality, TRUE);
    if (recipe.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = recipe.restart_rows;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row((size_t)recipe.width * recipe.components);
    // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < recipe.width; x++)
            source(x, (int)cinfo.next_scanline, recipe.components, &row[(size_t)x * recipe.components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer and its size are final once compression is finished, so the copy is made here;
    // destroying the compressor does not free the buffer.
    BYTES out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

DECODED decode_reference(const BYTES &jpeg, bool grey, int scale_denom, bool fast)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header picks a default output colour space, so the choice is made after it and
    // before decoding starts. A grey picture stays at one component even when grey is false.
    if (grey)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cinfo.out_color_space != JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = (unsigned)scale_denom;
    if (fast) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(&cinfo);
    DECODED d;
    // The output size is known once decoding has started and is rounded up when scaled: 45 x 29 at
    // a denominator of 2 gives 23 x 15.
    d.width = (int)cinfo.output_width;
    d.height = (int)cinfo.output_height;
    d.components = cinfo.output_components;
    d.samples.resize((size_t)d.width * d.height * d.components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &d.samples[(size_t)cinfo.output_scanline * d.width * d.components];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

void write_file(const std::string &path, const BYTES &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        abort();
    }
    // An empty vector still leaves an empty file behind, which a test of the loader needs.
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Appends the high byte first, as Allegro datafiles store numbers: 258 becomes 0, 0, 1, 2.
static void put_be32(BYTES &out, uint32_t v)
{
    out.push_back((unsigned char)(v >> 24));
    out.push_back((unsigned char)(v >> 16));
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}

static void put_text(BYTES &out, const char *text)
{
    out.insert(out.end(), text, text + strlen(text));
}

// Both vectors run in parallel, so names needs at least as many entries as objects. Each object's
// NAME property precedes its type and data.
BYTES make_datafile(const std::vector<std::string> &names, const std::vector<BYTES> &objects)
{
    BYTES out;
    put_text(out, "slh.ALL.");
    put_be32(out, (uint32_t)objects.size());
    for (size_t i = 0; i < objects.size(); i++) {
        put_text(out, "propNAME");
        put_be32(out, (uint32_t)names[i].size());
        put_text(out, names[i].c_str());
        put_text(out, "JPEG");
        // The size stands twice, as stored and as unpacked; they are equal because nothing is
        // compressed.
        put_be32(out, (uint32_t)objects[i].size());
        put_be32(out, (uint32_t)objects[i].size());
        out.insert(out.end(), objects[i].begin(), objects[i].end());
    }
    return out;
}

std::string make_temp_folder(const char *tag)
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelto-" + tag + "-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        abort();
    }
    return std::string(name.data());
}
