// Paths, Allegro start-up and command running for the data tests.
#include "data_test_helpers.h"

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

// Gives the data tests their paths under ZELTO_RUN_DIR, one Allegro set-up per process and a shell
// runner that captures standard output.
std::string get_run_path(const char *file) { return std::string(ZELTO_RUN_DIR) + "/" + file; }

void start_allegro_once() {
  static bool started = false;
  if (started) return;
  started = true;
  set_uformat(U_ASCII);
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(32);
  set_color_conversion(COLORCONV_NONE);
}

bool run_command(const std::string &command, std::string &output) {
  output.clear();
  FILE *p = popen(command.c_str(), "r");
  if (!p) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  // Reaps the child; a signal or non-zero exit gives false, though output keeps what was read.
  int status = pclose(p);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
