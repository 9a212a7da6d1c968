// Pitch, volume and pan arithmetic of the player: periods, frequencies, semitone steps, voice levels.
#include "testkit.h"

#include <gtest/gtest.h>

namespace {

// Sets the period scale the maths read (the playback flags and the current
// module's flags say the same thing).
struct ScaleGuard {
    KAPLO module;
    explicit ScaleGuard(int flags)
    {
        module = KAPLO();
        module.flags = flags;
        playback_state.flags = flags;
        current_module = &module;
    }
    ~ScaleGuard()
    {
        current_module = nullptr;
        playback_state.flags = 0;
    }
};

struct PeriodCase {
    int flags, note, ft, period, frequency;
};

TEST(PitchMaths, NotePeriodsAndFrequenciesOnEveryScale)
{
    const PeriodCase cases[] = {
        {5, 48, 128, 4608, 8363},     // linear C-4, fine tune 0
        {5, 60, 128, 3840, 16726},    // one octave up
        {3, 48, 128, 1712, 8363},     // Amiga C-4
        {3, 48, 136, 1706, 14317456 / 1706}, // fine tune +8 interpolates
        {0, 8363, 8363, 1712, 8363},  // frequency-coded C with the untuned rate
        {0, 8363, 0, 14318184 / (8363 * 4242 / 8363), 14318184 / (14318184 / 4242)}, // rate 0 uses 4242
    };
    for (const PeriodCase &c : cases) {
        ScaleGuard scale(c.flags);
        int period = compute_note_period(c.note, c.ft);
        EXPECT_EQ(period, c.period) << "flags " << c.flags << " note " << c.note << " ft " << c.ft;
        EXPECT_EQ(compute_period_frequency(period), c.frequency) << "flags " << c.flags << " note " << c.note;
    }
}

TEST(PitchMaths, NotesOutsideTheRangeTakeTheEndNotes)
{
    for (int flags : {3, 5}) {
        ScaleGuard scale(flags);
        EXPECT_EQ(compute_note_period(-7, 128), compute_note_period(0, 128)) << flags;
        EXPECT_EQ(compute_note_period(500, 128), compute_note_period(118, 128)) << flags;
    }
}

TEST(PitchMaths, OpenPointsNeverDivideByZeroOrLeaveTheTables)
{
    {
        // Amiga table: B with the highest fine tune reads one entry past the
        // end, which is the next octave's C.
        ScaleGuard scale(3);
        int b_top = compute_note_period(11, 255);
        EXPECT_GT(b_top, 0);
        EXPECT_LE(b_top, compute_note_period(11, 128));
        EXPECT_GE(b_top, compute_note_period(12, 128));
        // Fine tunes from a broken file stay inside the table.
        EXPECT_GT(compute_note_period(11, 100000), 0);
        EXPECT_GT(compute_note_period(11, -100000), 0);
    }
    {
        ScaleGuard scale(0);
        // note x rate below 8363: no division by zero, the lowest pitch.
        EXPECT_EQ(compute_note_period(1, 1), 14318184);
        // S3M octave 9 with a high rate: no overflow, still a valid period.
        EXPECT_GE(compute_note_period(300000, 60000), 1);
        EXPECT_GE(compute_note_period(8363, -5), 1);
        // Periods below 4 count as 4.
        EXPECT_EQ(compute_period_frequency(0), 14318184 / 4);
        EXPECT_EQ(compute_period_frequency(-100), 14318184 / 4);
    }
    {
        ScaleGuard scale(5);
        EXPECT_EQ(compute_period_frequency(768 * 25), 0); // shifted out entirely
        EXPECT_GT(compute_period_frequency(1), 0);
    }
}

struct ShiftCase {
    int flags, period, n, expected;
};

TEST(PitchMaths, SemitoneShiftCountsFromTheGridNoteAtOrAbove)
{
    const ShiftCase cases[] = {
        {0, 1712, 3, 1440}, // C to D sharp
        {0, 1712, 0, 1712},
        {0, 1700, 1, 1524}, // between C and C sharp: counts from C sharp
        {5, 4608, 12, 3840},
        {3, 1712, 7, 1140}, // Amiga C-4 up a fifth: G-4
        // The instrument-mode grid: step i is note i - 1 at fine tune 0,
        // from note 0 (7680 linear) to note 117 (192 linear, 31 Amiga).
        {5, 7744, 1, 7616}, // below note 0: counts from note 0
        {5, 256, 1, 192},   // note 116 to the top note
        {5, 256, 4, 192},   // past the top: the top note
        {3, 33, 5, 31},
    };
    for (const ShiftCase &c : cases) {
        ScaleGuard scale(c.flags);
        EXPECT_EQ(shift_period_by_semitones(c.period, c.n), c.expected) << c.flags << " " << c.period << "+" << c.n;
    }
}

TEST(PitchMaths, SemitoneShiftEndsAboveTheGrid)
{
    // Pitches at or above the highest grid note (portamentos get there) have
    // no note above them: the search ends and keeps the pitch (the top note
    // itself, in instrument mode).
    for (int flags : {0, 3, 5}) {
        ScaleGuard scale(flags);
        for (int period : {0, 1, 4, 31, 192, -50}) {
            int r = shift_period_by_semitones(period, 15);
            EXPECT_LE(r, period < 0 ? 0 : period + 0) << flags << " " << period;
        }
    }
}

TEST(LevelMaths, VoiceVolume)
{
    TRACK_STATE saved = track_states[0];
    int saved_global = playback_state.global_volume;
    int saved_master = master_music_volume;
    TRACK_STATE &t = track_states[0];
    t.out_volume = 64;
    t.fadeout_level = 32768;
    t.volume_envelope.value = 64;
    playback_state.global_volume = 64;
    master_music_volume = 255;
    EXPECT_EQ(compute_voice_volume(0), 255);
    t.out_volume = 32;
    EXPECT_EQ(compute_voice_volume(0), 127);
    t.fadeout_level = 0;
    EXPECT_EQ(compute_voice_volume(0), 0);
    t.fadeout_level = 32768;
    master_music_volume = 0;
    EXPECT_EQ(compute_voice_volume(0), 0);
    track_states[0] = saved;
    playback_state.global_volume = saved_global;
    master_music_volume = saved_master;
}

TEST(LevelMaths, VoicePanFollowsThePanEnvelope)
{
    struct {
        int out_pan, envelope, expected;
    } cases[] = {{64, 64, 128}, {64, 0, 0}, {192, 64, 255}, {192, 32, 192}, {0, 32, 0}, {255, 0, 254}, {255, 64, 256 - 1}};
    TRACK_STATE saved = track_states[1];
    for (const auto &c : cases) {
        track_states[1].out_pan = c.out_pan;
        track_states[1].pan_envelope.value = c.envelope;
        EXPECT_EQ(compute_voice_pan(1), c.expected) << c.out_pan << " " << c.envelope;
    }
    track_states[1] = saved;
}

TEST(InstrumentMaths, KeymapFallsBackToTheLastSample)
{
    ScaleGuard scale(5);
    INSTRUMENT_INFO instruments[2] = {};
    instruments[0].keymap[10] = 1;
    instruments[0].keymap[11] = 7;  // no such sample
    instruments[0].keymap[12] = -1;
    scale.module.instruments = instruments;
    scale.module.instrument_count = 2;
    scale.module.sample_count = 3;
    EXPECT_EQ(map_instrument_note(0, 10), 1);
    EXPECT_EQ(map_instrument_note(0, 11), 2);
    EXPECT_EQ(map_instrument_note(0, 12), 2);
    EXPECT_EQ(map_instrument_note(0, 96), 2);
    EXPECT_EQ(map_instrument_note(0, -1), 2);
    EXPECT_EQ(map_instrument_note(2, 10), 2);
    playback_state.flags = 0;
    EXPECT_EQ(map_instrument_note(5, 10), 5); // no instruments: a sample index
}

TEST(EnvelopeMaths, Blend)
{
    EXPECT_EQ(blend_envelope_points(5, 3, 3, 40, 10), 40);
    EXPECT_EQ(blend_envelope_points(1, 0, 10, 64, 0), 58);
    EXPECT_EQ(blend_envelope_points(5, 0, 10, 0, 64), 32);
}

TEST(Tables, KnownEntries)
{
    EXPECT_EQ(linear_frequency_table[0], 535232);
    EXPECT_EQ(linear_frequency_table[767], 267857);
    EXPECT_EQ(xm_amiga_period_table[8], 27392);
    EXPECT_EQ(xm_amiga_period_table[96], 14496);
    EXPECT_EQ(xm_amiga_period_table[103], 431 * 32);
    EXPECT_EQ(octave_period_table[11], 3628);
    EXPECT_EQ(vibrato_sine_table[16], 255);
    EXPECT_EQ(vibrato_sine_table[31], 24);
    EXPECT_EQ(mod_finetune_c2spd[15], 8280);
    for (int i = 1; i < 768; i++)
        ASSERT_LT(linear_frequency_table[i], linear_frequency_table[i - 1]) << i;
}

} // namespace
