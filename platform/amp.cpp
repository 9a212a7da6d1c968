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
// ends); the other loops wait up to 20 ms a pass and draw, load pictures or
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

// Frames at the start of a file that must follow one another as one stream of
// Layer II or III before the file counts as an MP3. The decoder finds stray
// frame headers (mostly Layer I) in all kinds of other files, tracker modules
// among them, and would play them as noise.
enum { CHECKED_FRAMES = 4 };

// The rate the decoder delivers when the mixer tells none (no sound card).
enum { DEFAULT_OUTPUT_RATE = 44100 };

// The decoder's output level. The stream plays at full volume in the centre,
// where the mixer gives it half of full scale on each side; this brings a
// song to the level every module has against its reference player, 3 dB
// under it at the top music volume, which is 9.6 dB under at the default
// (119): decoded at 0.66 and halved, lame's own decode is heard 9.6 dB down.
const double DECODER_VOLUME = 0.66;

struct AMP_PLAYER {
    mpg123_handle *decoder;   // made by install_amp, kept for the program's life
    int loaded;               // a song is open
    AUDIOSTREAM *stream;      // null when the sound driver has no real voice
    int16_t *scratch;         // decoding target when there is no stream
    int output_rate;          // rate of the decoded sound and of the stream, Hz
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
    // song comes out as signed 16-bit stereo, mono doubled.
    mpg123_param(amp.decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_volume(amp.decoder, DECODER_VOLUME);
    return 1;
}

// The mixer's own rate, when the decoder can deliver it. Allegro's mixer steps
// through a sample in 1/256 of a frame, rounded down, so a stream at a rate
// that does not divide the mixer's plays flat (48 kHz by 0.2 %, 8 kHz by 1 %);
// the decoder resamples every song to the mixer's rate instead.
static int pick_output_rate(void)
{
    long mixer = get_mixer_frequency();
    const long *rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        if (rates[i] == mixer)
            return (int)mixer;
    return DEFAULT_OUTPUT_RATE;
}

// Whether the first frames of the open file are Layer II or III frames of one
// kind, each starting where the one before ends. A stream that ends before
// CHECKED_FRAMES counts when it had at least one frame.
static int is_one_mp3_stream(void)
{
    mpg123_frameinfo first = {}, frame = {};
    off_t next_position = -1;
    int frames = 0;
    while (frames < CHECKED_FRAMES) {
        int result = mpg123_framebyframe_next(amp.decoder);
        if (result == MPG123_DONE)
            break;
        if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) || mpg123_info(amp.decoder, &frame) != MPG123_OK)
            return 0;
        if ((frame.layer != 2 && frame.layer != 3) || frame.framesize <= 0)
            return 0;
        off_t position = mpg123_framepos(amp.decoder);
        if (frames == 0)
            first = frame;
        else if (position != next_position || frame.layer != first.layer || frame.version != first.version ||
                 frame.rate != first.rate)
            return 0;
        next_position = position + frame.framesize;
        frames++;
    }
    return frames > 0;
}

// A damaged file may change its rate in the middle: the decoder goes on
// resampling to the output rate, and the song's own rate is followed.
static void take_new_format(void)
{
    mpg123_frameinfo frame;
    if (mpg123_info(amp.decoder, &frame) == MPG123_OK && frame.rate > 0)
        amp_samprat = (int)frame.rate;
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
    long long due = (read_clock_ms() - amp.clock_start_ms) * amp.output_rate / 1000 + amp.buffer_frames;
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
    amp.buffer_frames = amp.output_rate * STREAM_HALF_MS / 1000;
    amp.frames_paced = 0;
    if (digi_driver && digi_driver->id != DIGI_NONE)
        amp.stream = play_audio_stream(amp.buffer_frames, 16, TRUE, amp.output_rate, 255, 128);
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
    amp.output_rate = pick_output_rate();
    mpg123_format_none(amp.decoder);
    mpg123_format(amp.decoder, amp.output_rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The check reads frames without decoding them; the song then starts
    // from a fresh open.
    int stream = mpg123_open(amp.decoder, path) == MPG123_OK && is_one_mp3_stream();
    mpg123_close(amp.decoder);
    if (!stream || mpg123_open(amp.decoder, path) != MPG123_OK)
        return 0;
    amp.loaded = 1;
    amp.end_position = -1;
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_frameinfo frame;
    int spf = 0;
    if (mpg123_getformat(amp.decoder, &rate, &channels, &encoding) == MPG123_OK &&
        mpg123_info(amp.decoder, &frame) == MPG123_OK)
        spf = mpg123_spf(amp.decoder);
    if (rate != amp.output_rate || spf <= 0 || frame.rate <= 0) {
        unload_amp();
        return 0;
    }
    amp_samprat = (int)frame.rate;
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
