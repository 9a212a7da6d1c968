// Every effect routine with every parameter a module can carry: no table overrun, no division by zero, levels held.
#include "effect_fixture.h"

#include "effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Parameters as the loaders can store them: bytes, and the own format's two
// bytes, read signed or unsigned.
std::vector<int> module_parameters()
{
    // Extremes around the byte and 16-bit limits, negative ones included. The loop below adds 0 to
    // 0x150, so each byte value is covered along with some just past 0xFF.
    std::vector<int> params = {-0x8000, -256, -1, 0x1FF, 0x7FFF, 0xFFFF};
    for (int p = 0; p <= 0x150; p++)
        params.push_back(p);
    return params;
}

// One signature lets a single loop drive every routine; lambdas fix the extra arguments or drop
// the track for the song-wide commands.
typedef void (*SETUP)(int track, int param);

const SETUP setups[] = {
    setup_arpeggio,
    setup_portamento_up,
    setup_portamento_down,
    [](int t, int p) { setup_tone_portamento(t, p, NOTE_C); },
    [](int t, int p) { setup_tone_portamento(t, p, 0); },
    [](int t, int p) { setup_vibrato(t, p, 5); },
    [](int t, int p) { setup_vibrato(t, p, 7); },
    [](int t, int p) { setup_tremolo(t, p, 6); },
    [](int t, int p) { setup_tremolo(t, p, 7); },
    setup_volume_slide,
    run_extended_command,
    setup_s3m_volume_slide,
    setup_s3m_portamento_down,
    setup_s3m_portamento_up,
    setup_tremor,
    setup_multi_retrigger,
    setup_s3m_arpeggio,
    set_s3m_panning,
    [](int, int p) { set_s3m_speed(p); },
    [](int, int p) { set_s3m_tempo(p); },
    [](int, int p) { set_global_volume(p); },
};

// Every step the sequencer may run over a row, whatever flag is on.
void run_every_step(int track)
{
    // No on flag is checked here, so each step must cope with whatever the setup left, even when
    // that setup belongs to another effect.
    apply_arpeggio(track);
    step_tone_portamento(track);
    apply_vibrato(track);
    apply_tremolo(track);
    step_s3m_volume_slide(track);
    step_s3m_portamento(track);
    step_tremor(track);
    step_multi_retrigger(track);
}

TEST(EffectBounds, EveryParameterFromEveryStartingState)
{
    KAPLO *module = make_test_module(1, 1, 1, 2);
    // The routines are called directly, without starting playback, so the test has to set the
    // current module itself.
    current_module = module;
    std::vector<int> params = module_parameters();
    // Flags 5 is instrument mode; period 0 is a track that has had no note.
    for (int flags : {0, 3, 5})
        for (int period : {0, 4, 1712, 60000}) {
            for (SETUP setup : setups)
                for (int param : params) {
                    // Effects remember earlier parameters, so each case starts from a fresh track
                    // and does not depend on the one before.
                    reset_test_tracks();
                    playback_state.flags = flags;
                    TRACK_STATE &t = track_states[0];
                    t.period = t.out_period = period;
                    t.volume = t.out_volume = 64;
                    // The low two hex digits pick the waveforms: 0x147 gives vibrato 7 and tremolo
                    // 4, and -1 gives 15 for both.
                    t.vibrato_wave = param & 15;
                    t.tremolo_wave = (param >> 4) & 15;
                    setup(0, param);
                    // Tick 0 reaches the fine slides and later ticks the repeating ones.
                    for (int tick = 0; tick < 8; tick++) {
                        playback_state.tick = tick;
                        run_every_step(0);
                    }
                    EXPECT_GE(playback_state.tempo, 1);
                    EXPECT_LE(playback_state.tempo, 0xFFFF);
                    EXPECT_GE(playback_state.global_volume, 0);
                    EXPECT_LE(playback_state.global_volume, 64);
                    EXPECT_GE(playback_state.speed, 1);
                }
            // The volume column holds the volume to 0..64 after every form.
            for (int v = -1; v <= 0x1FF; v++)
                for (int note : {0, (int)NOTE_C, 1, 96, -1, -2}) {
                    reset_test_tracks();
                    playback_state.flags = flags;
                    track_states[0].period = period;
                    // 7 and 65 share no factor, so the start volume passes through all of 0 to 64
                    // every 65 bytes: 0, 7, 14, up to 63, then 5.
                    track_states[0].volume = ((v + 1) * 7) % 65;
                    run_volume_column(0, v, note);
                    ASSERT_GE(track_states[0].volume, 0) << std::hex << v;
                    ASSERT_LE(track_states[0].volume, 64) << std::hex << v;
                    handle_note_off(0, note);
                }
            // Note starts with every kind of note and sample number.
            for (int note : {0, 1, (int)NOTE_C, 0x7FFFF, -1, -2})
                for (int s : {-1, 0, 1, 2, 255, -7}) {
                    reset_test_tracks();
                    playback_state.flags = flags;
                    track_states[0].period = period;
                    trigger_tracker_note(0, note, s);
                    // Sample numbers such as -7 and 255 must still leave an index that fits the
                    // module's sample table.
                    ASSERT_GE(track_states[0].sample, 0);
                    ASSERT_LT(track_states[0].sample, module->sample_count);
                }
        }
    // Cleared before the module is freed, so the global never points at released memory.
    current_module = nullptr;
    free_music_module(module);
}

} // namespace
