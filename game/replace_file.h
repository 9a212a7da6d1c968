// Saving a file whole: a new file beside the old one, flushed to disk, then renamed over it.
#ifndef ZELTO_GAME_REPLACE_FILE_H
#define ZELTO_GAME_REPLACE_FILE_H

#include <cstdio>

// Writes name anew through write_contents, which fills an open file: the
// contents go to name + ".new" in the same folder, are flushed to disk and
// only then take the old file's place, so that a crash or a full disk at any
// moment leaves either the old file or the new one, whole. False when the
// save failed; the old file is then as it was and no new file is left. A file
// that may not be written (read-only) is not replaced either.
bool replace_file(const char *name, void (*write_contents)(FILE *file));

// Called, when set, once the new file is complete on disk and just before it
// takes the old one's place; false makes the save fail there. Tests stop a
// save at that moment, as a crash or a failing disk would.
extern bool (*before_replacing_file)(const char *new_name);

#endif
