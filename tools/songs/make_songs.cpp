// Writes the two fixed songs: the menu song as an S3M and the credits song as a MOD.
#include <cstdio>
#include <string>

#include "../common/datafile_writer.h"
#include "songs.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s MENU.s3m CREDITS.mod\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> menu = make_s3m_file(make_menu_song());
  std::vector<uint8_t> credits = make_mod_file(make_credits_song());
  if (menu.empty() || credits.empty()) return 1;
  return write_file(argv[1], menu) && write_file(argv[2], credits) ? 0 : 1;
}
