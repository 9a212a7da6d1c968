// The libjpeg data source that reads compressed data from an Allegro packed file.
#include "packfile_source.h"

#include <jerror.h>

struct PACKFILE_SOURCE {
    jpeg_source_mgr pub;     // first: the library sees the record as its source
    PACKFILE *packfile;      // owned by the loader
    JOCTET *read_buffer;     // PACKFILE_READ_SIZE bytes
    boolean first_fill;      // true until the first fill of the current image
};

// Two bytes handed to the library when the file ends early: an end-of-image
// marker, so that it finishes the picture with what it has.
static const JOCTET end_of_image[2] = {0xFF, JPEG_EOI};

static void init_source(j_decompress_ptr cinfo)
{
    PACKFILE_SOURCE *source = (PACKFILE_SOURCE *)cinfo->src;
    source->first_fill = TRUE;
}

static boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    PACKFILE_SOURCE *source = (PACKFILE_SOURCE *)cinfo->src;
    long count = pack_fread(source->read_buffer, PACKFILE_READ_SIZE, source->packfile);
    if (count <= 0) {
        if (source->first_fill)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->read_buffer[0] = end_of_image[0];
        source->read_buffer[1] = end_of_image[1];
        count = 2;
    }
    source->pub.next_input_byte = source->read_buffer;
    source->pub.bytes_in_buffer = (size_t)count;
    source->first_fill = FALSE;
    return TRUE;
}

static void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    PACKFILE_SOURCE *source = (PACKFILE_SOURCE *)cinfo->src;
    while (count > (long)source->pub.bytes_in_buffer) {
        count -= (long)source->pub.bytes_in_buffer;
        fill_input_buffer(cinfo);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= (size_t)count;
}

// The file is closed by whoever opened it.
static void term_source(j_decompress_ptr cinfo)
{
}

void attach_packfile_source(j_decompress_ptr cinfo, PACKFILE *packfile)
{
    if (cinfo->src == nullptr) {
        PACKFILE_SOURCE *source = (PACKFILE_SOURCE *)(*cinfo->mem->alloc_small)(
            (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(PACKFILE_SOURCE));
        source->read_buffer = (JOCTET *)(*cinfo->mem->alloc_small)(
            (j_common_ptr)cinfo, JPOOL_PERMANENT, PACKFILE_READ_SIZE * sizeof(JOCTET));
        cinfo->src = &source->pub;
    }
    PACKFILE_SOURCE *source = (PACKFILE_SOURCE *)cinfo->src;
    source->pub.init_source = init_source;
    source->pub.fill_input_buffer = fill_input_buffer;
    source->pub.skip_input_data = skip_input_data;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = term_source;
    source->packfile = packfile;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
}
