// Encodes pictures to JPEG and decodes them again, all in memory, with libjpeg.
#include "jpeg_memory.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

// Converts between pictures and JPEG streams one row at a time through libjpeg. The two directions
// treat errors differently: encoding keeps the library's standard handler, which ends the program,
// while decoding installs one that jumps back into decode_jpeg, which then returns an empty
// picture.
BYTES encode_jpeg(const PICTURE &p, const JPEG_SETTINGS &settings) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);  // an encoding error of our own pictures is fatal
  jpeg_create_compress(&cinfo);
  unsigned char *out = nullptr;
  unsigned long out_size = 0;
  // The library allocates and enlarges this buffer itself. Pointer and size are final only after
  // jpeg_finish_compress, and the caller has to free the memory.
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = (JDIMENSION)p.w;
  cinfo.image_height = (JDIMENSION)p.h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and overwrites the other parameters, so every setting
  // has to follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);
  if (settings.progressive) jpeg_simple_progression(&cinfo);
  if (settings.restart_rows > 0) cinfo.restart_in_rows = settings.restart_rows;
  // Equal sampling factors keep the chroma at full resolution; the defaults would halve it both
  // ways.
  if (settings.full_chroma)
    for (int c = 0; c < 3; c++) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.optimize_coding = settings.optimise ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(p.w * 3);
  // jpeg_write_scanlines advances next_scanline, which drives the loop and picks the source row.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t *src = &p.rgb[cinfo.next_scanline * p.w];
    for (int x = 0; x < p.w; x++) {
      row[3 * x] = (JSAMPLE)(src[x] >> 16);
      row[3 * x + 1] = (JSAMPLE)(src[x] >> 8);
      row[3 * x + 2] = (JSAMPLE)src[x];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  BYTES result(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return result;
}

// The library sees only `base`. It has to stay the first member for the cast in leave_decoder to
// reach the jump buffer.
struct DECODE_ERROR {
  jpeg_error_mgr base;
  jmp_buf escape;
};

// libjpeg does not allow its error_exit to return, so this leaves by the jump.
static void leave_decoder(j_common_ptr cinfo) {
  DECODE_ERROR *e = (DECODE_ERROR *)cinfo->err;
  longjmp(e->escape, 1);
}

// The part of decoding that can fail inside libjpeg; the C++ objects it fills belong to
// the caller and live outside the jump.
static void run_decoder(jpeg_decompress_struct *cinfo, const BYTES *data, PICTURE *p,
                        std::vector<JSAMPLE> *row, JPEG_FACTS *facts) {
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data->data(), (unsigned long)data->size());
  jpeg_read_header(cinfo, TRUE);
  facts->progressive = cinfo->progressive_mode != 0;
  facts->components = cinfo->num_components;
  // Must be set between reading the header and starting. A greyscale file then also yields three
  // samples a pixel, while facts->components keeps the file's own count of 1.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  p->w = (int)cinfo->output_width;
  p->h = (int)cinfo->output_height;
  p->rgb.assign((size_t)p->w * p->h, 0);
  row->assign((size_t)p->w * 3, 0);
  while (cinfo->output_scanline < cinfo->output_height) {
    size_t y = cinfo->output_scanline;
    JSAMPROW rows[1] = {row->data()};
    jpeg_read_scanlines(cinfo, rows, 1);
    const JSAMPLE *r = row->data();
    for (int x = 0; x < p->w; x++)
      p->rgb[y * p->w + x] = ((uint32_t)r[3 * x] << 16) | ((uint32_t)r[3 * x + 1] << 8) | r[3 * x + 2];
  }
  // the restart interval of the last scan read: a progressive file may set it per scan
  facts->restart_interval = (int)cinfo->restart_interval;
  jpeg_finish_decompress(cinfo);
}

PICTURE decode_jpeg(const BYTES &data, JPEG_FACTS &facts) {
  facts = JPEG_FACTS();
  PICTURE p;
  std::vector<JSAMPLE> row;
  jpeg_decompress_struct cinfo;
  DECODE_ERROR err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = leave_decoder;
  err.base.output_message = [](j_common_ptr) {};
  // Has to be armed before run_decoder starts. After an error control comes back here with 1;
  // facts may be partly filled by then, but ok is still false.
  if (setjmp(err.escape)) {
    jpeg_destroy_decompress(&cinfo);
    return PICTURE();
  }
  run_decoder(&cinfo, &data, &p, &row, &facts);
  jpeg_destroy_decompress(&cinfo);
  facts.ok = true;
  return p;
}
