// The sound system's installation, at start-up and from the options menu, at the mixer's one level for every voice.
#include "sound.h"

#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "settings.h"

// Allegro's per-voice scaling, one value for everything the mixer plays: a
// centred voice at full volume reaches half of full scale on each side, one
// panned hard to a side all of it there. Effects and MP3 streams keep that
// level whatever song plays and however many voices are reserved; each song
// brings its own gain in its sample data instead (the module player) or in
// its decoding (the MP3 player).
enum { MIXER_VOICE_SCALE = 1 };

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
    set_volume_per_voice(MIXER_VOICE_SCALE);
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
