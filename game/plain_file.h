// Opening a save file only when it is a plain file, without ever waiting on a named pipe or a device.
#ifndef ZELTO_GAME_PLAIN_FILE_H
#define ZELTO_GAME_PLAIN_FILE_H

#include <cstdio>

// fopen for the game's own files: mode "rb" reads, "wb" writes (made when
// missing, emptied when there). The open never blocks (a named pipe with no
// other end would stop the program there for good), and whatever was opened
// is looked at before use: anything but a plain file (a pipe, a device, a
// folder) counts as a file that cannot be opened, and gives null. A symbolic
// link is followed to what it names.
FILE *open_plain_file(const char *name, const char *mode);

#endif
