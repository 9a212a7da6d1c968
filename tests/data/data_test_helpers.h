// What the data tests share: the run folder's paths and a running Allegro without a display.
#pragma once
#include <allegro.h>

#include <string>

std::string get_run_path(const char *file);
// Installs Allegro once (no display, 8-bit text as the game uses) at colour depth 32.
void start_allegro_once();
// Runs a command and gives its standard output; false when it cannot be run or fails.
bool run_command(const std::string &command, std::string &output);
