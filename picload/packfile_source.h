// The libjpeg data source that reads compressed data from an Allegro packed file.
#ifndef ZELTO_PICLOAD_PACKFILE_SOURCE_H
#define ZELTO_PICLOAD_PACKFILE_SOURCE_H

#include <allegro.h>
#include <stdio.h>
#include <jpeglib.h>

enum { PACKFILE_READ_SIZE = 4096 };

// Gives the decompress object a source reading from packfile, which stays the
// caller's to close. The source record lives in the object's permanent pool.
void attach_packfile_source(j_decompress_ptr cinfo, PACKFILE *packfile);

#endif
