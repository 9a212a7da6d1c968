// The main datafile made safe to use: its structure walked before the library loads it, its objects' places checked.
#ifndef ZELTO_GAME_DATAFILE_CHECK_H
#define ZELTO_GAME_DATAFILE_CHECK_H

#include <allegro.h>

// True when the datafile can be handed to load_datafile and to the lookup of
// an object by name ("file.dat#NAME"): every object is complete, its sizes
// are its true extent, its type is no end marker and its name fits the
// lookup; bitmaps, samples and fonts hold the data their headers promise and
// can be drawn; bytes after the last object are safe for the lookup to walk;
// and a packed file reads the same whatever was unpacked before it.
bool check_datafile(const char *name);
// -1 when the datafile holds the sixteen objects of molvex.dat in their
// places, else the index of the first missing or misplaced one.
int find_misplaced_object(const DATAFILE *data);
// What molvex.dat must hold at index (0..15): "bitmap", "font" or "sample".
const char *name_molvex_object_kind(int index);

#endif
