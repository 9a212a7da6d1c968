// The silent survey: the sequencer plays a whole song without sound to learn what it will send to each sample.
#ifndef ZELTO_MODPLAYER_SURVEY_H
#define ZELTO_MODPLAYER_SURVEY_H

#include <cstdint>

struct KAPLO;

// What the song sends to one of its samples.
struct SAMPLE_SURVEY {
    int32_t top_frequency;   // highest frequency computed for it (Hz), 0 = never sent
};

// What a silent run of the whole song saw.
struct SONG_SURVEY {
    int32_t sample_count;
    SAMPLE_SURVEY *samples;  // sample_count records, same index as the module's samples
    long ticks;              // timer calls made
    int32_t ended;           // -1 the song ended by itself, 0 it came back to a row it had played, or ran too long
};

// A song runs at most this many ticks times tracks: 65,536 ticks (22
// minutes at 50 a second) for 64 tracks, 262,144 for 16 tracks or fewer.
const long SURVEY_TRACK_TICK_LIMIT = 1L << 22;
// The ticks a song of that many tracks runs at most.
long find_survey_tick_limit(int channels);

// Plays module silently from its start, once through, under the player's
// lock, and puts everything the sequencer had before back as it was. 0, or
// -1 when memory is short (the survey is then empty).
int survey_song(KAPLO *module, SONG_SURVEY *survey);
void free_song_survey(SONG_SURVEY *survey);

#endif
