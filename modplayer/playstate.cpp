// The player's shared playback records: song position, 64 tracks, current module, voices and their lock.
#include "playstate.h"

PLAYBACK_STATE playback_state;
TRACK_STATE track_states[64];
KAPLO *current_module = nullptr;
int master_music_volume = 255;
std::recursive_mutex playback_lock;

#define NO_VOICE4 -1, -1, -1, -1
#define NO_VOICE16 NO_VOICE4, NO_VOICE4, NO_VOICE4, NO_VOICE4
int owned_voices[64] = {NO_VOICE16, NO_VOICE16, NO_VOICE16, NO_VOICE16};

// The rate and pitch scales start at 100 % so that the rate formula never
// sees 0, even before the player is first opened; playing starts at -1 as
// the record's initial value says (open_music_player clears it).
static int set_initial_state()
{
    playback_state.tempo_percent = 100;
    playback_state.pitch_percent = 100;
    playback_state.playing = -1;
    playback_state.tick = -1;
    return 0;
}
[[maybe_unused]] static int initial_state_done = set_initial_state();
