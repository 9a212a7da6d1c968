// The library's packing undone in memory: the LZSS streams of "slh!" files and of packed datafile objects.
#include "unpacker.h"

// A ring window of 4 KB, written from place 4078 on. The library's unpacker
// clears the places before it (so a stream may copy zeros from there, as the
// library's own packer does for runs of zeros) but leaves the 18 from 4078
// on as it found them until it writes them.
enum { WINDOW_SIZE = 4096, FIRST_PLACE = 4078 };

bool unpack_bytes(const unsigned char *in, size_t size, size_t limit, std::vector<unsigned char> *out, size_t *used)
{
    unsigned char window[WINDOW_SIZE] = {0};
    size_t place = FIRST_PLACE, read = 0;
    auto put = [&](unsigned char c) {
        out->push_back(c);
        window[place] = c;
        place = (place + 1) % WINDOW_SIZE;
    };
    out->clear();
    // A byte of flags, lowest bit first, tells for each of the next eight
    // items whether it is a byte as it stands (1) or a copy from the window
    // (0): two bytes holding a 12-bit place and a length of 3 to 18. The
    // stream ends where its bytes do, also inside an item.
    for (unsigned flags = 0; out->size() < limit; flags >>= 1) {
        if (!(flags & 0x100)) {
            if (read >= size)
                break;
            flags = in[read++] | 0xff00u;
        }
        if (flags & 1) {
            if (read >= size)
                break;
            put(in[read++]);
            continue;
        }
        if (size - read < 2)
            break;
        size_t from = in[read] | (in[read + 1] & 0xf0u) << 4, length = (in[read + 1] & 0x0fu) + 3;
        read += 2;
        for (size_t k = 0; k < length && out->size() < limit; k++) {
            size_t at = (from + k) % WINDOW_SIZE;
            if (at >= FIRST_PLACE && at - FIRST_PLACE >= out->size())
                return false;
            put(window[at]);
        }
    }
    if (used)
        *used = read;
    return true;
}
