// Reading the game's datafiles back through Allegro, for the tests and the contact sheet.
#pragma once
#include <allegro.h>

#include "datafile_writer.h"

// Every byte of a packed file or datafile object ("file.dat#NAME"); false when it
// cannot be opened.
bool read_packfile_bytes(const char *name, BYTES &out);

// A truecolour picture as a new bitmap of the current colour depth.
BITMAP *make_bitmap_from_picture(const PICTURE &p);
