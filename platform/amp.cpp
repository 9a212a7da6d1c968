// MP3 player: MPEG-1/2 audio Layers II and III decoded by libmpg123 into one Allegro audio stream.
#include "amp.h"

#include <allegro.h>
#include <mpg123.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

int amp_samprat = 0;
int amp_pollsize = 0;

// Milliseconds of sound in each half of the audio stream. The slowest loop
// that feeds the decoder sleeps 200 ms between calls (the wait after a game
// ends); the other loops sleep a millisecond a pass and draw, load pictures or
// load songs. A half must outlast the longest of those pauses with room to
// spare on a busy machine, or the stream plays its old half again. The cost is
// latency: a seek is heard up to two halves later (a song's start and end are
// not delayed: the first halves are filled at once, and the end is reported
// when the last sound has been played).
enum { STREAM_HALF_MS = 400 };

// Buffers one call may fill at most, so that a call always comes back soon
// even where the clock paces decoding after a long pause.
enum { MAX_BUFFERS_PER_CALL = 32 };

// Decoder calls in a row that give no sound before the file counts as ended
// (a damaged file may make the decoder report errors without moving on).
enum { MAX_IDLE_READS = 8 };

struct AMP_PLAYER {
    mpg123_handle *decoder;   // made by install_amp, kept for the program's life
    int loaded;               // a song is open
    AUDIOSTREAM *stream;      // null when the sound driver has no real voice
    int16_t *scratch;         // decoding target when there is no stream
    int buffer_frames;        // sample frames per buffer
    int buffers_to_drain;     // silent buffers after which all sound was heard
    int ring_frames;          // frames in the stream's whole sample
    int end_position;         // where in that sample the song's sound ends; -1 while unknown
    int last_position;        // the stream voice's position at the last look
    int decoder_ended;        // the file gives no more sound
    int silent_buffers;       // silent buffers handed out since then
    int finished;             // the song has been heard to its end
    long long frames_decoded; // sample frames of real sound so far
    long long clock_start_ms; // without a stream: when the song started
    long long frames_paced;   // without a stream: frames handed out so far
};

static AMP_PLAYER amp;

static long long read_clock_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int install_amp(void)
{
    if (amp.decoder)
        return 1;
    int error = MPG123_OK;
    amp.decoder = mpg123_new(nullptr, &error);
    if (!amp.decoder)
        return 0;
    // The decoder must never print on the terminal the game draws on; every
    // song comes out as signed 16-bit stereo at its own rate, mono doubled.
    mpg123_param(amp.decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_format_none(amp.decoder);
    const long *rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        mpg123_format(amp.decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return 1;
}

// A damaged file may change its rate in the middle: follow it.
static void take_new_format(void)
{
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(amp.decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        return;
    if (rate != amp_samprat && amp.stream)
        voice_set_frequency(amp.stream->voice, (int)rate);
    amp_samprat = (int)rate;
    int spf = mpg123_spf(amp.decoder);
    if (spf > 0)
        amp_pollsize = spf;
}

// Decode one buffer of frames stereo samples into out, silence after the end
// of the file. Gives the number of frames of real sound.
static int decode_buffer(int16_t *out, int frames)
{
    size_t wanted = (size_t)frames * 4;
    size_t got = 0;
    int idle = 0;
    while (got < wanted && !amp.decoder_ended) {
        size_t done = 0;
        int result = mpg123_read(amp.decoder, (unsigned char *)out + got, wanted - got, &done);
        got += done;
        if (result == MPG123_NEW_FORMAT)
            take_new_format();
        if (result == MPG123_DONE) {
            amp.decoder_ended = 1;
        } else if (done > 0) {
            idle = 0;
        } else if (++idle >= MAX_IDLE_READS) {
            amp.decoder_ended = 1;
        }
    }
    got &= ~(size_t)3;
    memset((unsigned char *)out + got, 0, wanted - got);
    int real = (int)(got / 4);
    amp.frames_decoded += real;
    // The last real sound has been heard once enough silence has followed it
    // to push it through the whole stream.
    if (real > 0)
        amp.silent_buffers = 0;
    else if (amp.decoder_ended && ++amp.silent_buffers >= amp.buffers_to_drain)
        amp.finished = 1;
    return real;
}

// Allegro's 16-bit samples are unsigned.
static void make_unsigned(int16_t *samples, int count)
{
    uint16_t *words = (uint16_t *)samples;
    for (int i = 0; i < count; i++)
        words[i] ^= 0x8000;
}

// The song ends when the stream voice passes the point where its last sound
// was written, so that the next song follows without a gap and without
// cutting this one short. Should the voice have gone round the whole sample
// between two looks, the silent buffers counted in decode_buffer end it.
static void watch_for_heard_end(void)
{
    if (amp.end_position < 0)
        return;
    int position = voice_get_position(amp.stream->voice);
    if (position < 0)
        return;
    int moved = (position - amp.last_position + amp.ring_frames) % amp.ring_frames;
    int to_end = (amp.end_position - amp.last_position + amp.ring_frames) % amp.ring_frames;
    if (to_end <= moved)
        amp.finished = 1;
    amp.last_position = position;
}

static int fill_stream(void)
{
    watch_for_heard_end();
    int filled = 0;
    void *buffer;
    while (filled < MAX_BUFFERS_PER_CALL && !amp.finished &&
           (buffer = get_audio_stream_buffer(amp.stream)) != nullptr) {
        int ended_before = amp.decoder_ended;
        int real = decode_buffer((int16_t *)buffer, amp.buffer_frames);
        make_unsigned((int16_t *)buffer, amp.buffer_frames * 2);
        if (amp.decoder_ended && !ended_before) {
            int start = (int)(((unsigned char *)buffer - (unsigned char *)amp.stream->samp->data) / 4);
            amp.end_position = (start + real) % amp.ring_frames;
            amp.last_position = voice_get_position(amp.stream->voice);
            if (amp.last_position < 0)
                amp.last_position = 0;
        }
        free_audio_stream_buffer(amp.stream);
        filled++;
    }
    return filled;
}

// Without a voice that really plays, the clock says how far the song has come,
// so that songs still end on time.
static int fill_by_clock(void)
{
    long long due = (read_clock_ms() - amp.clock_start_ms) * amp_samprat / 1000 + amp.buffer_frames;
    int filled = 0;
    while (filled < MAX_BUFFERS_PER_CALL && !amp.finished && amp.frames_paced < due) {
        decode_buffer(amp.scratch, amp.buffer_frames);
        amp.frames_paced += amp.buffer_frames;
        filled++;
    }
    return filled;
}

static int open_output(void);

// Whether the sound system was removed and installed again under the stream
// (the options menu does so for a new number of voices): the stream's voice is
// then gone, or already serves someone else.
static int is_stream_lost(void)
{
    return amp.stream && voice_check(amp.stream->voice) != amp.stream->samp;
}

// Forget a lost stream without touching the voice it had.
static void drop_lost_stream(void)
{
    destroy_sample(amp.stream->samp);
    free(amp.stream);
    amp.stream = nullptr;
}

int run_amp(void)
{
    if (!amp.loaded || amp.finished)
        return -1;
    // The song goes on in a new stream on the new sound system.
    if (is_stream_lost()) {
        drop_lost_stream();
        free(amp.scratch);
        amp.scratch = nullptr;
        amp.end_position = -1;
        amp.silent_buffers = 0;
        if (!open_output()) {
            amp.finished = 1;
            return -1;
        }
    }
    int filled = amp.stream ? fill_stream() : fill_by_clock();
    return amp.finished ? -1 : filled;
}

void unload_amp(void)
{
    if (is_stream_lost())
        drop_lost_stream();
    else if (amp.stream)
        stop_audio_stream(amp.stream);
    if (amp.loaded)
        mpg123_close(amp.decoder);
    free(amp.scratch);
    mpg123_handle *decoder = amp.decoder;
    amp = AMP_PLAYER();
    amp.decoder = decoder;
    amp_samprat = 0;
    amp_pollsize = 0;
}

// The stream, or none when the sound driver has no voice that really plays
// (no sound card): then the clock paces decoding into a scratch buffer.
static int open_output(void)
{
    amp.buffer_frames = amp_samprat * STREAM_HALF_MS / 1000;
    amp.frames_paced = 0;
    if (digi_driver && digi_driver->id != DIGI_NONE)
        amp.stream = play_audio_stream(amp.buffer_frames, 16, TRUE, amp_samprat, 255, 128);
    if (amp.stream) {
        amp.buffers_to_drain = 2 * amp.stream->bufcount;
        amp.ring_frames = amp.stream->samp->len;
        return 1;
    }
    amp.scratch = (int16_t *)malloc((size_t)amp.buffer_frames * 4);
    amp.buffers_to_drain = 2;
    amp.clock_start_ms = read_clock_ms();
    return amp.scratch != nullptr;
}

int load_amp(const char *path, int loop)
{
    unload_amp();
    if (!amp.decoder || !path)
        return 0;
    if (mpg123_open(amp.decoder, path) != MPG123_OK)
        return 0;
    amp.loaded = 1;
    amp.end_position = -1;
    long rate = 0;
    int channels = 0, encoding = 0;
    int spf = 0;
    if (mpg123_getformat(amp.decoder, &rate, &channels, &encoding) == MPG123_OK)
        spf = mpg123_spf(amp.decoder);
    if (rate <= 0 || spf <= 0) {
        unload_amp();
        return 0;
    }
    amp_samprat = (int)rate;
    amp_pollsize = spf;
    if (!open_output()) {
        unload_amp();
        return 0;
    }
    // Start at once; a file in which nothing at all decodes is no MP3.
    run_amp();
    if (amp.frames_decoded == 0 && amp.decoder_ended) {
        unload_amp();
        return 0;
    }
    return 1;
}

void seek_amp_rel(int frames)
{
    if (!amp.loaded || amp.finished)
        return;
    long long now = mpg123_tellframe(amp.decoder);
    if (now < 0)
        now = 0;
    long long target = now + frames;
    if (target < 0)
        target = 0;
    // A target past the end leaves the decoder nothing more to give, so the
    // song ends; so does a seek that fails.
    if (mpg123_seek_frame(amp.decoder, (off_t)target, SEEK_SET) < 0) {
        amp.decoder_ended = 1;
        return;
    }
    amp.decoder_ended = 0;
    amp.silent_buffers = 0;
    amp.end_position = -1;
}
