// The library's packing undone in memory: the LZSS streams of "slh!" files and of packed datafile objects.
#ifndef ZELTO_GAME_UNPACKER_H
#define ZELTO_GAME_UNPACKER_H

#include <cstddef>
#include <vector>

// Unpacks size bytes of a packed stream into *out, as the library reads it,
// stopping after limit bytes. False when the stream copies from a part of
// the window the library does not clear: what it would read there depends
// on what it unpacked before, so no one reading can be trusted. *used, when
// asked for, gives how many of the packed bytes the reading took.
bool unpack_bytes(const unsigned char *in, size_t size, size_t limit, std::vector<unsigned char> *out,
                  size_t *used = nullptr);

#endif
