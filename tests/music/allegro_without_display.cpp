// Test set-up: Allegro without a display or sound card, and the module player open, as at the game's start-up.
#include "kaplo.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

class AllegroWithoutDisplay : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        ASSERT_EQ(install_sound(DIGI_NONE, MIDI_NONE, nullptr), 0);
        ASSERT_EQ(open_music_player(4), 1);
    }
};

const ::testing::Environment *const allegro_environment =
    ::testing::AddGlobalTestEnvironment(new AllegroWithoutDisplay);

}  // namespace
