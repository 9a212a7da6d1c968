// Writes the songs: the menu song and the playing song as S3Ms, the credits song as a MOD.
#include <cstdio>
#include <string>

#include "../common/datafile_writer.h"
#include "songs.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s MENU.s3m CREDITS.mod GAME.s3m\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> menu = make_s3m_file(make_menu_song());
  std::vector<uint8_t> credits = make_mod_file(make_credits_song());
  std::vector<uint8_t> game = make_s3m_file(make_game_song());
  if (menu.empty() || credits.empty() || game.empty()) return 1;
  return write_file(argv[1], menu) && write_file(argv[2], credits) && write_file(argv[3], game) ? 0 : 1;
}
