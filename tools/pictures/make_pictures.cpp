// Writes pictures.dat: the seven background pictures as JPEG objects BACKGROUND_000..006,
// encoded in several ways so that every path of the game's decoder gets used.
#include <cstdio>

#include "../common/jpeg_memory.h"
#include "scenes.h"

// How each picture is encoded: baseline, progressive, restart markers, full colour
// resolution and optimised tables, alone and combined.
static const JPEG_SETTINGS encodings[SCENE_COUNT] = {
    {90, false, 0, false, false}, {88, true, 0, false, false}, {90, false, 2, false, false},
    {88, false, 0, true, true},   {85, false, 0, false, false}, {88, true, 4, false, false},
    {90, false, 0, true, false},
};

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.dat\n", argv[0]);
    return 2;
  }
  DATAFILE_BUILDER d;
  for (int k = 0; k < SCENE_COUNT; k++) {
    char name[32];
    snprintf(name, sizeof name, "BACKGROUND_%03d", k);
    add_raw_object(d, name, "DATA", encode_jpeg(make_scene(k), encodings[k]));
  }
  return write_datafile(d, argv[1]) ? 0 : 1;
}
