// JPEG pictures read through Allegro's packed files into bitmaps of the current colour depth.
#include "jpeg_loader.h"
#include "packfile_source.h"

#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

// A hostile header can promise a picture of gigapixels; the game's pictures
// are 640 x 480. Larger pictures than this are refused, and the library's
// whole-picture buffers (progressive pictures, the colour quantiser) are held
// to a memory budget, beyond which it fails instead of exhausting memory.
enum { MAX_PICTURE_PIXELS = 1 << 25 };
static const long MAX_DECODER_MEMORY = 256L * 1024 * 1024;

// libjpeg's error manager with the jump point right behind it, so that the
// error exit finds the jump point from the error-manager pointer alone.
struct JPEG_ERROR_HANDLER {
    jpeg_error_mgr error_manager;
    jmp_buf jump_buffer;
};

// 15- and 16-bit pixel parts per sample value, for the current pixel format.
struct PIXEL_TABLES {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
    uint16_t grey[256];
};

// Everything one decode holds. load_jpeg_ex makes it, outside the function
// that sets the jump point, so every value in it is still valid when an error
// jumps back there.
struct JPEG_DECODE {
    PACKFILE *packfile;
    RGB *pal;
    JPEG_OPTIONS options;
    JPEG_ERROR_HANDLER error;
    jpeg_decompress_struct cinfo;
    BITMAP *bitmap;          // null until made
    JSAMPLE *row_buffer;     // null until made and again once freed
    PIXEL_TABLES tables;
};

// The replacement error_exit: back to the jump point, without a message.
static void unwind_jpeg_error(j_common_ptr cinfo)
{
    JPEG_ERROR_HANDLER *handler = (JPEG_ERROR_HANDLER *)cinfo->err;
    longjmp(handler->jump_buffer, 1);
}

static void set_output_parameters(j_decompress_ptr cinfo, const JPEG_OPTIONS *options)
{
    if (options->grayscale == 1)
        cinfo->out_color_space = JCS_GRAYSCALE;
    else if (cinfo->out_color_space != JCS_GRAYSCALE)
        cinfo->out_color_space = JCS_RGB;
    cinfo->scale_num = 1;
    if (options->scale == 2 || options->scale == 4 || options->scale == 8)
        cinfo->scale_denom = (unsigned int)options->scale;
    if (options->fast == 1) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->do_block_smoothing = FALSE;
    }
}

// The quantiser's palette request must fit into 256 entries; negative values
// compare as huge ones and are refused too.
static bool is_palette_request_valid(const JPEG_OPTIONS *options)
{
    uint32_t count = (uint32_t)options->num_colors;
    uint32_t first = (uint32_t)options->first_color;
    return count <= 256 && first <= 255 && first + count <= 256;
}

static void build_pixel_tables(PIXEL_TABLES *tables, int depth)
{
    int r_shift = depth == 15 ? _rgb_r_shift_15 : _rgb_r_shift_16;
    int g_shift = depth == 15 ? _rgb_g_shift_15 : _rgb_g_shift_16;
    int b_shift = depth == 15 ? _rgb_b_shift_15 : _rgb_b_shift_16;
    int g_loss = depth == 15 ? 3 : 2;
    for (int v = 0; v < 256; v++) {
        tables->red[v] = (uint16_t)((v >> 3) << r_shift);
        tables->green[v] = (uint16_t)((v >> g_loss) << g_shift);
        tables->blue[v] = (uint16_t)((v >> 3) << b_shift);
        tables->grey[v] = (uint16_t)makecol(v, v, v);
    }
}

// One decoded row (grey: one sample a pixel; colour: R, G, B) into bitmap row y.
static void convert_row(const JPEG_DECODE *job, const JSAMPLE *__restrict in, int y, bool grey)
{
    int width = job->bitmap->w;
    unsigned char *__restrict line = job->bitmap->line[y];
    const PIXEL_TABLES *t = &job->tables;
    switch (bitmap_color_depth(job->bitmap)) {
    case 15:
    case 16: {
        uint16_t *out = (uint16_t *)line;
        if (grey)
            for (int x = 0; x < width; x++)
                out[x] = t->grey[in[x]];
        else
            for (int x = 0; x < width; x++, in += 3)
                out[x] = t->red[in[0]] | t->green[in[1]] | t->blue[in[2]];
        break;
    }
    case 24:
        if (grey)
            for (int x = 0; x < width; x++, line += 3)
                line[0] = line[1] = line[2] = in[x];
        else
            for (int x = 0; x < width; x++, line += 3, in += 3) {
                line[0] = in[2];
                line[1] = in[1];
                line[2] = in[0];
            }
        break;
    case 32:
        if (grey)
            for (int x = 0; x < width; x++, line += 4) {
                line[0] = line[1] = line[2] = in[x];
                line[3] = 0;
            }
        else
            for (int x = 0; x < width; x++, line += 4, in += 3) {
                line[0] = in[2];
                line[1] = in[1];
                line[2] = in[0];
                line[3] = 0;
            }
        break;
    }
}

static bool is_supported_depth(int depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// Palette (6-bit levels) and pixel indices of an 8-bit picture.
static void finish_palette(JPEG_DECODE *job, bool grey)
{
    j_decompress_ptr cinfo = &job->cinfo;
    RGB *pal = job->pal;
    if (grey) {
        if (pal)
            for (int i = 0; i < 256; i++)
                pal[i].r = pal[i].g = pal[i].b = (unsigned char)(i * 63 / 255);
        return;
    }
    int first = job->options.first_color;
    int produced = cinfo->actual_number_of_colors;
    if (pal) {
        for (int i = 0; i < job->options.num_colors; i++) {
            RGB *entry = &pal[first + i];
            if (i < produced) {
                entry->r = (unsigned char)(cinfo->colormap[0][i] * 63 / 255);
                entry->g = (unsigned char)(cinfo->colormap[1][i] * 63 / 255);
                entry->b = (unsigned char)(cinfo->colormap[2][i] * 63 / 255);
            } else {
                entry->r = entry->g = entry->b = 0;   // no pixel uses these
            }
        }
    }
    if (first != 0)
        for (int y = 0; y < job->bitmap->h; y++) {
            unsigned char *line = job->bitmap->line[y];
            for (int x = 0; x < job->bitmap->w; x++)
                line[x] = (unsigned char)(line[x] + first);
        }
}

// What an early end leaves: the decoder gone and the bitmap and row buffer freed.
static void discard_decode(JPEG_DECODE *job)
{
    if (job->bitmap) {
        destroy_bitmap(job->bitmap);
        job->bitmap = nullptr;
    }
    jpeg_destroy_decompress(&job->cinfo);
    free(job->row_buffer);
    job->row_buffer = nullptr;
}

// The whole decode. The jump point is set here; this function keeps its
// state in *job only, so nothing of its own needs to survive the jump.
static BITMAP *decode_picture(JPEG_DECODE *job)
{
    j_decompress_ptr cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->error.error_manager);
    job->error.error_manager.error_exit = unwind_jpeg_error;
    if (setjmp(job->error.jump_buffer)) {
        discard_decode(job);
        return nullptr;
    }

    jpeg_create_decompress(cinfo);
    attach_packfile_source(cinfo, job->packfile);
    jpeg_read_header(cinfo, TRUE);
    cinfo->mem->max_memory_to_use = MAX_DECODER_MEMORY;
    if ((uint64_t)cinfo->image_width * cinfo->image_height > MAX_PICTURE_PIXELS) {
        discard_decode(job);
        return nullptr;
    }
    set_output_parameters(cinfo, &job->options);

    int depth = get_color_depth();
    if (depth == 8 && cinfo->out_color_space == JCS_RGB) {
        if (!is_palette_request_valid(&job->options)) {
            discard_decode(job);
            return nullptr;
        }
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = job->options.num_colors;
    }

    jpeg_start_decompress(cinfo);
    bool grey = cinfo->out_color_space == JCS_GRAYSCALE || cinfo->num_components == 1;
    // One sample a pixel for grey and quantised output, three for colour.
    int samples = (grey || depth == 8) ? 1 : 3;
    if (cinfo->output_components != samples) {
        discard_decode(job);
        return nullptr;
    }

    job->bitmap = create_bitmap((int)cinfo->output_width, (int)cinfo->output_height);
    if (!job->bitmap) {
        discard_decode(job);
        return nullptr;
    }
    if (depth != 8) {
        // One byte more, and the rows start at the second: libjpeg-turbo's
        // colour converters write rows that start on a 16-byte boundary with
        // stores that bypass the cache, and reading such a row back at once,
        // as the conversion does, costs more than decoding it.
        job->row_buffer = (JSAMPLE *)malloc((size_t)cinfo->output_width * 3 + 1);
        if (!job->row_buffer) {
            discard_decode(job);
            return nullptr;
        }
        if (depth == 15 || depth == 16)
            build_pixel_tables(&job->tables, depth);
    }

    // At a depth without a row format nothing is read, and finishing fails.
    while (is_supported_depth(depth) && cinfo->output_scanline < cinfo->output_height) {
        int y = (int)cinfo->output_scanline;
        JSAMPROW row = depth == 8 ? (JSAMPROW)job->bitmap->line[y] : job->row_buffer + 1;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (depth != 8)
            convert_row(job, row, y, grey);
    }

    if (depth != 8) {
        free(job->row_buffer);
        job->row_buffer = nullptr;
    } else {
        finish_palette(job, grey);
    }

    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return job->bitmap;
}

BITMAP *load_jpeg_ex(const char *filename, RGB *pal, JPEG_OPTIONS options)
{
    PACKFILE *packfile = pack_fopen(filename, F_READ);
    if (!packfile)
        return nullptr;
    JPEG_DECODE *job = (JPEG_DECODE *)calloc(1, sizeof(JPEG_DECODE));
    if (!job) {
        pack_fclose(packfile);
        return nullptr;
    }
    job->packfile = packfile;
    job->pal = pal;
    job->options = options;
    BITMAP *bitmap = decode_picture(job);
    free(job);
    pack_fclose(packfile);
    return bitmap;
}

BITMAP *load_jpeg(const char *filename, RGB *pal)
{
    JPEG_OPTIONS defaults = {0, 1, 0, 0, 256};
    return load_jpeg_ex(filename, pal, defaults);
}
