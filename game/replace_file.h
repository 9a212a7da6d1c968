// Saving a file whole where that keeps the file what it was: a new file beside the old one, flushed to disk, then renamed over it; in place otherwise.
#ifndef ZELTO_GAME_REPLACE_FILE_H
#define ZELTO_GAME_REPLACE_FILE_H

#include <cstdio>

// Writes name anew through write_contents, which fills an open file. Where
// the folder may be written and name is a plain file with no other link (or
// is missing), the contents go to name + ".new" in the same folder with the
// old file's permissions and owner, are flushed to disk and only then take
// the old file's place, so that a crash or a full disk at any moment leaves
// either the old file or the new one, whole; the folder is then flushed too.
// Anything else the file itself is written in place: through a symbolic link
// to the file it names, into a file that has other links, in a folder that
// may not be written. False when the save failed (a new file is then never
// left behind); the old file is as it was unless it was being written in
// place. A file that may not be written (read-only) or that is not a plain
// file (a pipe, a device, a folder) is never written.
bool replace_file(const char *name, void (*write_contents)(FILE *file));

// Called, when set, once the new file is complete on disk and just before it
// takes the old one's place; false makes the save fail there. Tests stop a
// save at that moment, as a crash or a failing disk would.
extern bool (*before_replacing_file)(const char *new_name);

#endif
