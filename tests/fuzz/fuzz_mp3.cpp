// Fuzz target for the MP3 player: every input is played as a file, raw or as frames behind valid headers, with seeks, on no sound card or a simulated one.
#include "../startup/fuzz_files.h"
#include "amp.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Calls of run_amp (and seeks among them) made for one input at most.
const int MAX_RUN_CALLS = 48;

// Valid frame headers of each MPEG version and layer the decoder knows, with
// the length of a frame they start. Random frame bodies behind them reach the
// side information, scale factors and Huffman tables far sooner than raw bytes.
struct FRAME_KIND {
    uint8_t header[4];
    int length;
};

const FRAME_KIND frame_kinds[] = {
    {{0xFF, 0xFB, 0x90, 0x00}, 417},  // MPEG-1 Layer III 128 kbit/s 44.1 kHz stereo
    {{0xFF, 0xFB, 0x18, 0xC0}, 144},  // MPEG-1 Layer III 32 kbit/s 32 kHz mono
    {{0xFF, 0xFB, 0x92, 0x64}, 418},  // MPEG-1 Layer III padded, joint stereo
    {{0xFF, 0xFA, 0x90, 0x00}, 417},  // MPEG-1 Layer III with CRC
    {{0xFF, 0xF3, 0x40, 0xC0}, 104},  // MPEG-2 Layer III 32 kbit/s 22.05 kHz mono
    {{0xFF, 0xE3, 0x18, 0x64}, 72},   // MPEG-2.5 Layer III 8 kbit/s 8 kHz joint stereo
    {{0xFF, 0xFD, 0xA0, 0x04}, 626},  // MPEG-1 Layer II 192 kbit/s 44.1 kHz
    {{0xFF, 0xF5, 0x80, 0xC0}, 417},  // MPEG-2 Layer II 64 kbit/s 22.05 kHz mono
    {{0xFF, 0xFF, 0x90, 0x00}, 312},  // MPEG-1 Layer I 288 kbit/s 44.1 kHz
    {{0xFF, 0xFB, 0x00, 0x00}, 300},  // free format: the decoder must find the length itself
};
const int FRAME_KIND_COUNT = sizeof frame_kinds / sizeof frame_kinds[0];

// A sound card of the fuzzer's own: the library's software mixer, run by
// hand after each call of run_amp, so that the stream voice really moves and
// the player's stream path (buffers, the heard end) is taken. The system
// driver without a display has no mutexes, which the mixer needs.
const int MIX_RATE = 44100;
const int MIX_SAMPLES = 2048;
const int FAKE_CARD_ID = AL_ID('F', 'U', 'Z', 'Z');
int mix_voices = 16;

void *create_fake_mutex(void) { return new std::recursive_mutex; }
void destroy_fake_mutex(void *m) { delete static_cast<std::recursive_mutex *>(m); }
void lock_fake_mutex(void *m) { static_cast<std::recursive_mutex *>(m)->lock(); }
void unlock_fake_mutex(void *m) { static_cast<std::recursive_mutex *>(m)->unlock(); }

int detect_fake_card(int input) { return input ? 0 : 1; }
int init_fake_card(int input, int voices) { return input ? -1 : 0; }
void exit_fake_card(int input) {}

DIGI_DRIVER fake_card = {
    FAKE_CARD_ID, "fuzz card", "fuzz card", "fuzz card", 16, 0, 16, 16,
    detect_fake_card, init_fake_card, exit_fake_card, nullptr, nullptr, nullptr, nullptr, nullptr,
    _mixer_init_voice, _mixer_release_voice, _mixer_start_voice, _mixer_stop_voice, _mixer_loop_voice,
    _mixer_get_position, _mixer_set_position,
    _mixer_get_volume, _mixer_set_volume, _mixer_ramp_volume, _mixer_stop_volume_ramp,
    _mixer_get_frequency, _mixer_set_frequency, _mixer_sweep_frequency, _mixer_stop_frequency_sweep,
    _mixer_get_pan, _mixer_set_pan, _mixer_sweep_pan, _mixer_stop_pan_sweep,
    _mixer_set_echo, _mixer_set_tremolo, _mixer_set_vibrato,
    0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
DIGI_DRIVER *silent_card = nullptr;

void install_fake_card()
{
    system_driver->create_mutex = create_fake_mutex;
    system_driver->destroy_mutex = destroy_fake_mutex;
    system_driver->lock_mutex = lock_fake_mutex;
    system_driver->unlock_mutex = unlock_fake_mutex;
    if (_mixer_init(MIX_SAMPLES, MIX_RATE, TRUE, TRUE, &mix_voices) != 0)
        abort();
}

void run_fake_card(int mixes)
{
    static uint16_t mixed[MIX_SAMPLES * 2];
    for (int k = 0; k < mixes; k++)
        _mix_some_samples((uintptr_t)mixed, 0, FALSE);
}

const std::string &input_path()
{
    static const std::string path = fuzz_scratch_folder() + "/zelto-fuzz-mp3-" + std::to_string(getpid()) + ".mp3";
    return path;
}

void remove_input()
{
    unlink(input_path().c_str());
}

bool write_input(const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(input_path().c_str(), "wb");
    if (!f)
        return false;
    size_t written = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return written == bytes.size();
}

// Cuts the body into frame-sized pieces, each behind the chosen header; a
// changed byte now and then switches the header so that formats change mid-song.
std::vector<uint8_t> frame_input(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    int kind = data[0] % FRAME_KIND_COUNT;
    size_t at = 1;
    while (at < size) {
        const FRAME_KIND &k = frame_kinds[kind];
        out.insert(out.end(), k.header, k.header + 4);
        size_t body = (size_t)k.length - 4;
        if (body > size - at)
            body = size - at;
        out.insert(out.end(), data + at, data + at + body);
        at += body;
        if (at < size && data[at] == 0xA5)
            kind = (kind + 1) % FRAME_KIND_COUNT;
    }
    return out;
}

// Plays what is loaded: run_amp until the song ends or the calls run out, the
// card mixing between calls; the last bytes of the input choose seeks.
void play_input(const uint8_t *data, size_t size, int mixes)
{
    if (!load_amp(input_path().c_str(), 0))
        return;
    for (int call = 0; call < MAX_RUN_CALLS; call++) {
        if (digi_driver == &fake_card)
            run_fake_card(mixes);
        if (run_amp() < 0)
            break;
        uint8_t choice = size > 0 ? data[size - 1 - (size_t)call % size] : 0;
        if (choice % 8 == 7)
            seek_amp_rel((int)(int8_t)choice * 4);
        if (choice == 0xFE)
            seek_amp_rel(1 << 20);
    }
    unload_amp();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        install_allegro_for_fuzzing();
        install_sound(DIGI_NONE, MIDI_NONE, nullptr);
        silent_card = digi_driver;
        install_fake_card();
        if (!install_amp())
            abort();
        atexit(remove_input);
        ready = true;
    }
    if (size < 2 || size > 256 * 1024)
        return 0;
    // The first byte: bit 0 the input as it stands or as frames, bit 1 no
    // sound card or the simulated one, bits 2-4 how much it mixes a call.
    std::vector<uint8_t> file = (data[0] & 1) ? frame_input(data + 1, size - 1)
                                              : std::vector<uint8_t>(data + 1, data + size);
    digi_driver = (data[0] & 2) ? &fake_card : silent_card;
    if (write_input(file))
        play_input(data, size, (data[0] >> 2) & 7);
    remove_input();
    // The library's own driver is back in place for its shutdown at exit.
    digi_driver = silent_card;
    return 0;
}
