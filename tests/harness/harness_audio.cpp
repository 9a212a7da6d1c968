// Harness sound: Allegro configurations that capture, discard or lack sound, and analysis of the captured samples.
#include "harness.h"

#include <algorithm>
#include <math.h>
#include <sys/stat.h>

// Builds the allegro.cfg text that sends the game's sound to a raw file or does without it, and
// turns such a file back into figures a test can check. The capture is read whole and split into
// two float vectors of equal length; the measurements take times in seconds, convert them to
// frames at AUDIO_RATE and leave the samples unchanged. audio_rms also serves as the silence test
// for the pitch estimate and for the searches for a sound's start and end. wait_for_audio looks
// only at the file's size, so a test waits first and reads the capture afterwards.
std::string make_allegro_config(SOUND_MODE mode, const std::string &audio_path)
{
    std::string config = "[sound]\n";
    switch (mode) {
    case SOUND_CAPTURE:
        // One 441-frame fragment keeps the driver at real-time pace.
        config += "digi_card = ALSA\n"
                  "alsa_device = file:FILE=" + audio_path + ",FORMAT=raw\n"
                  "alsa_numfrags = 1\n"
                  "alsa_fragsize = 441\n"
                  "digi_voices = 64\n";
        break;
    case SOUND_DISCARD:
        config += "digi_card = ALSA\n"
                  "alsa_device = null\n"
                  "alsa_numfrags = 1\n"
                  "alsa_fragsize = 441\n"
                  "digi_voices = 64\n";
        break;
    case SOUND_NONE:
        // Allegro tries only the named card; an ALSA device that cannot be
        // opened makes install_sound(DIGI_AUTODETECT, ...) fail. No
        // digi_voices here: it would make the DIGI_NONE fallback fail too.
        config += "digi_card = ALSA\n"
                  "alsa_device = zelto_no_such_device\n";
        break;
    }
    config += "midi_card = 0\n";
    return config;
}

AUDIO parse_audio(const std::string &raw)
{
    AUDIO audio;
    // A frame is four bytes, so the division drops a last frame that the game has written only in
    // part.
    size_t frames = raw.size() / 4;
    audio.left.resize(frames);
    audio.right.resize(frames);
    const unsigned char *p = (const unsigned char *)raw.data();
    for (size_t i = 0; i < frames; i++, p += 4) {
        // The middle value 32768 is silence: 0 becomes -1, 32768 becomes 0 and 65535 ends just
        // below 1.
        audio.left[i] = ((float)(p[0] | (p[1] << 8)) - 32768.0f) / 32768.0f;
        audio.right[i] = ((float)(p[2] | (p[3] << 8)) - 32768.0f) / 32768.0f;
    }
    return audio;
}

AUDIO read_audio_capture(GAME *game)
{
    return parse_audio(read_file(game->audio_path));
}

double audio_seconds(const AUDIO &audio)
{
    return (double)audio.left.size() / AUDIO_RATE;
}

static float sample_at(const AUDIO &audio, size_t i, int channel)
{
    if (channel == 0)
        return audio.left[i];
    if (channel == 1)
        return audio.right[i];
    // Opposite signals on the two sides cancel in this mean. audio_rms squares each side
    // separately for channel -1, so it still measures them.
    return (audio.left[i] + audio.right[i]) * 0.5f;
}

// Frame range of [start_s, start_s + length_s), clipped to the capture.
static void window_frames(const AUDIO &audio, double start_s, double length_s, size_t *first, size_t *last)
{
    // A window that starts before 0 keeps its end: start -0.5 with length 1 gives frames 0 to
    // 22050.
    double a = start_s < 0 ? 0 : start_s * AUDIO_RATE;
    double b = (start_s + length_s) * AUDIO_RATE;
    size_t n = audio.left.size();
    *first = a >= (double)n ? n : (size_t)a;
    *last = b <= 0 ? 0 : b >= (double)n ? n : (size_t)b;
    // With this, last - first never wraps below zero in the callers, even for a negative length.
    if (*last < *first)
        *last = *first;
}

double audio_rms(const AUDIO &audio, double start_s, double length_s, int channel)
{
    size_t first, last;
    window_frames(audio, start_s, length_s, &first, &last);
    if (last == first)
        return 0;
    double sum = 0;
    for (size_t i = first; i < last; i++) {
        if (channel < 0) {
            sum += (double)audio.left[i] * audio.left[i] + (double)audio.right[i] * audio.right[i];
        } else {
            double v = sample_at(audio, i, channel);
            sum += v * v;
        }
    }
    // Channel -1 adds two squares per frame, hence the factor 2: a constant 0.5 on the left and
    // silence on the right give sqrt(0.25 / 2), about 0.354.
    return sqrt(sum / (double)((last - first) * (channel < 0 ? 2 : 1)));
}

double estimate_pitch(const AUDIO &audio, double start_s, double length_s, int channel)
{
    size_t first, last;
    window_frames(audio, start_s, length_s, &first, &last);
    // The lags run from 11 to 1102 frames, so the window must hold at least 2204 frames, about 50
    // ms; a shorter one gives 0, as silence does.
    const int min_lag = AUDIO_RATE / 4000, max_lag = AUDIO_RATE / 40;
    if (last - first < (size_t)max_lag * 2 || audio_rms(audio, start_s, length_s, channel) < 1e-4)
        return 0;
    std::vector<double> x;
    double mean = 0;
    for (size_t i = first; i < last; i++) {
        x.push_back(sample_at(audio, i, channel));
        mean += x.back();
    }
    // A constant offset would match itself at every lag and hide the period, so the mean is taken
    // out first.
    mean /= (double)x.size();
    for (double &v : x)
        v -= mean;
    // Normalised autocorrelation; the first lag that comes close to the best
    // one is the period (later peaks are its multiples).
    size_t n = x.size();
    // The two extra places let the peak test at max_lag read its right-hand neighbour, which the
    // loop computes but keeps out of best.
    std::vector<double> r((size_t)max_lag + 2, 0.0);
    double best = 0;
    for (int lag = min_lag; lag <= max_lag + 1; lag++) {
        double sum = 0, energy_a = 0, energy_b = 0;
        for (size_t i = 0; i + (size_t)lag < n; i++) {
            sum += x[i] * x[i + (size_t)lag];
            energy_a += x[i] * x[i];
            energy_b += x[i + (size_t)lag] * x[i + (size_t)lag];
        }
        // Dividing by the energy of both overlapping parts keeps the values comparable although
        // the overlap shrinks as the lag grows.
        r[(size_t)lag] = energy_a > 0 && energy_b > 0 ? sum / sqrt(energy_a * energy_b) : 0;
        if (lag <= max_lag && r[(size_t)lag] > best)
            best = r[(size_t)lag];
    }
    // A weak best match means there is no clear period, as in noise.
    if (best <= 0.3)
        return 0;
    for (int lag = min_lag + 1; lag <= max_lag; lag++) {
        size_t l = (size_t)lag;
        if (r[l] >= 0.9 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1]) {
            // Parabola through the peak and its neighbours for a fraction of a lag.
            double a = r[l - 1], b = r[l], c = r[l + 1];
            double denominator = a - 2 * b + c;
            // With a = 0.8, b = 1.0 and c = 0.9 the shift is about 0.167, so lag 100 gives 44100 /
            // 100.167, about 440.3 Hz instead of 441.
            double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
            return AUDIO_RATE / ((double)lag + shift);
        }
    }
    return 0;
}

double measure_frequency(const AUDIO &audio, double start_s, double length_s)
{
    // Unlike window_frames this does not clip: a window that runs past the capture gives 0.
    // start_s must not be negative.
    size_t from = (size_t)(start_s * AUDIO_RATE), to = (size_t)((start_s + length_s) * AUDIO_RATE);
    if (to > audio.left.size() || from + 2 >= to)
        return 0;
    double mean = 0;
    for (size_t i = from; i < to; i++)
        mean += audio.left[i];
    mean /= (double)(to - from);
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; i++) {
        double a = audio.left[i - 1] - mean, b = audio.left[i] - mean;
        if (a < 0 && b >= 0) {
            // With a = -0.1 and b = 0.3 the crossing lies a quarter of a frame after i - 1.
            double t = (double)(i - 1) + a / (a - b);
            if (first < 0)
                first = t;
            last = t;
            crossings++;
        }
    }
    // n crossings enclose n - 1 periods: 101 crossings over 10000 frames give 441 Hz.
    return crossings > 1 ? (crossings - 1) * (double)AUDIO_RATE / (last - first) : 0;
}

double measure_frequency_by_parts(const AUDIO &audio, double start_s, double length_s, int parts)
{
    std::vector<double> figures;
    for (int i = 0; i < parts; i++)
        figures.push_back(measure_frequency(audio, start_s + length_s * i / parts, length_s / parts));
    std::sort(figures.begin(), figures.end());
    // With an even count this takes the upper of the two middle figures, the fourth smallest of
    // six.
    return figures.empty() ? 0 : figures[figures.size() / 2];
}

double cents_between(double heard, double wanted)
{
    return 1200 * log2(heard / wanted);
}

static const double WINDOW_S = 0.01;

double find_sound_start(const AUDIO &audio, double from_s, double threshold)
{
    for (double t = from_s < 0 ? 0 : from_s; t + WINDOW_S <= audio_seconds(audio); t += WINDOW_S)
        if (audio_rms(audio, t, WINDOW_S) > threshold)
            return t;
    return -1;
}

double find_sound_end(const AUDIO &audio, double from_s, double threshold, double quiet_s)
{
    double quiet_since = -1;
    for (double t = from_s < 0 ? 0 : from_s; t + WINDOW_S <= audio_seconds(audio); t += WINDOW_S) {
        if (audio_rms(audio, t, WINDOW_S) > threshold) {
            quiet_since = -1;
            continue;
        }
        if (quiet_since < 0)
            quiet_since = t;
        // The default 0.1 s takes ten quiet windows in a row; the small tolerance absorbs the
        // rounding of the summed steps. The result is where the silence began, not where it was
        // confirmed.
        if (t + WINDOW_S - quiet_since >= quiet_s - 1e-9)
            return quiet_since;
    }
    return -1;
}

bool wait_for_audio(GAME *game, double seconds, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    size_t bytes = (size_t)(seconds * AUDIO_RATE) * 4;
    for (;;) {
        struct stat info;
        if (stat(game->audio_path.c_str(), &info) == 0 && (size_t)info.st_size >= bytes)
            return true;
        if (now_ms() >= end)
            return false;
        pump_terminal(game, 50);
    }
}
