// Plays a module file through the hear_module helper program under the harness and gives the capture.
#ifndef ZELTO_TESTS_HEAR_SUPPORT_H
#define ZELTO_TESTS_HEAR_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

// The test defines HEAR_MODULE_PROGRAM as the helper's path. file_name
// decides how the player takes the bytes ("tone.mod", "tone.xm", ...).
inline AUDIO hear_module_bytes(const std::string &bytes, const std::string &file_name)
{
    GAME *game = prepare_game();
    EXPECT_TRUE(write_run_file(game, file_name, bytes));
    GAME_OPTIONS options;
    options.program = HEAR_MODULE_PROGRAM;
    options.arguments = {file_name};
    EXPECT_TRUE(start_game(game, options));
    int status = wait_for_exit(game, 60000);
    EXPECT_EQ(status, 0) << game->output;
    AUDIO audio = read_audio_capture(game);
    stop_game(game);
    return audio;
}

#endif
