// The sound system's installation, at start-up and from the options menu, and the mixer's level for the song that plays.
#include "sound.h"

#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "kaplo.h"
#include "music.h"
#include "settings.h"

// Voices beyond which the level falls no further.
enum { MOST_SCALED_VOICES = 8 };

// Allegro's mixer adds its voices without headroom: at scaling s one voice
// panned to one side reaches 2^(1-s) of full scale there, a centred one half
// of that on each side. With 2^(s-1) voices or fewer, all of them at full
// scale on one side or in the centre stay below the rails. Past eight voices
// the level falls no further, as in the reference players: real songs never
// sound all their tracks at full scale at once, and one voice there is at
// half the reference's level, which keeps 6 dB below anything it plays
// without clipping.
int pick_voice_scale(int voices)
{
    int scale = 1;
    for (int n = 1; n < voices && n < MOST_SCALED_VOICES; n *= 2)
        scale++;
    return scale;
}

void set_song_mixing(int voices)
{
    int player_voices = voice_count - 4;
    set_volume_per_voice(pick_voice_scale(voices < player_voices ? voices : player_voices));
}

// The sound library of the host prints its own complaints on stderr while
// it probes for a device; they would tear the start-up screen apart.
static int install_sound_quietly(int digital)
{
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null_device = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_device >= 0)
        dup2(null_device, STDERR_FILENO);
    int result = install_sound(digital, MIDI_NONE, nullptr);
    if (saved >= 0 && null_device >= 0)
        dup2(saved, STDERR_FILENO);
    if (null_device >= 0)
        close(null_device);
    if (saved >= 0)
        close(saved);
    return result;
}

int install_game_sound(void)
{
    set_song_mixing(music_kind == MUSIC_MODULE && loaded_module ? loaded_module->channel_count : 1);
    reserve_voices(voice_count, -1);
    int result = install_sound_quietly(DIGI_AUTODETECT);
    // Autodetection that finds no device settles on the silent driver: that
    // is no sound card, as when detection fails.
    if (result >= 0 && digi_driver->id == DIGI_NONE) {
        remove_sound();
        result = -1;
    }
    if (result >= 0)
        return 1;
    reserve_voices(-1, -1);
    return install_sound_quietly(DIGI_NONE) < 0 ? -1 : 0;
}
