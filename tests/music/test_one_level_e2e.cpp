// One level for every song: modules of each format and channel count, the game's own songs and MP3s, held against their reference renders, through the game's music control and the real sound driver.
#include "harness.h"
#include "level_songs.h"
#include "music_test_files.h"
#include "playlist_hearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const int DEFAULT_MUSIC_VOLUME = 119;
// Each song against its reference: within this of the songs' common level.
const double LEVEL_TOLERANCE_DB = 2.0;
// The common level at the default music volume is at least this.
const double LOWEST_LEVEL_DB = -12.0;

// The RMS of the first `length` seconds of sound from `skip` seconds after
// it starts, searching from from_s; -1 without sound. *end_s gets where it
// stops.
double measure_sound(const AUDIO &audio, double from_s, double skip, double length, double *end_s = nullptr)
{
    double start = find_sound_start(audio, from_s, 0.002);
    if (start < 0)
        return -1;
    if (end_s)
        *end_s = find_sound_end(audio, start, 0.002, 0.3);
    return audio_rms(audio, start + skip, length);
}

// An MP3 of a fifth, one sine each side, after a second of silence.
bool make_chord_mp3(const std::string &path, double seconds)
{
    return make_tone_mp3(path, seconds, 44100, 2, "sine 262 sine 392 pad 1");
}

// The songs of a playlist, each held against its reference.
struct HEARD_SONG {
    std::string name;
    double difference_db;
};

void expect_one_level(const std::vector<HEARD_SONG> &songs)
{
    ASSERT_FALSE(songs.empty());
    double sum = 0;
    for (const HEARD_SONG &song : songs)
        sum += song.difference_db;
    double mean = sum / songs.size();
    for (const HEARD_SONG &song : songs) {
        printf("%-14s %+6.2f dB against its reference\n", song.name.c_str(), song.difference_db);
        EXPECT_NEAR(song.difference_db, mean, LEVEL_TOLERANCE_DB) << song.name;
    }
    printf("common level %+.2f dB\n", mean);
    EXPECT_GE(mean, LOWEST_LEVEL_DB);
}

// Synthetic modules of every format and of 4 to 32 channels (S3M also at
// other mixing levels of its header, and in mono), and an MP3, as one
// playlist: each song starts after a second of silence, which tells where
// the one before ended.
TEST(OneLevel, ModulesOfEveryFormatAndChannelCountAndAnMp3)
{
    std::vector<LEVEL_SONG> modules;
    for (LEVEL_FORMAT format : {LEVEL_MOD, LEVEL_S3M, LEVEL_XM})
        for (int channels : {4, 8, 16, 32})
            modules.push_back({format, channels, 4, 40});
    for (int master : {0x90, 0xC0, 0x30}) {
        LEVEL_SONG s3m = {LEVEL_S3M, 6, 4, 40};
        s3m.master_volume = master;
        modules.push_back(s3m);
    }
    std::string folder = make_temporary_folder();
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> names;
    for (const LEVEL_SONG &song : modules) {
        std::string name = name_level_song(song);
        if (song.format == LEVEL_S3M && song.master_volume != 0xB0)
            name = "master" + std::to_string(song.master_volume) + ".s3m";
        files.push_back({name, make_level_song(song)});
        names.push_back(name);
    }
    ASSERT_TRUE(make_chord_mp3(folder + "/chord.mp3", 3));
    files.push_back({"chord.mp3", read_whole_file(folder + "/chord.mp3")});
    names.push_back("chord.mp3");
    std::string playlist;
    for (const std::string &name : names)
        playlist += name + "\n";
    AUDIO audio = hear_playlist(files, playlist, 4.2 * names.size() + 1, DEFAULT_MUSIC_VOLUME);

    std::vector<HEARD_SONG> heard;
    double at = 0;
    for (size_t i = 0; i < files.size(); i++) {
        double end = -1;
        double level = measure_sound(audio, at, 0.3, 2.0, &end);
        ASSERT_GT(level, 0) << files[i].first << " not heard";
        write_file(folder + "/" + files[i].first, files[i].second);
        AUDIO reference = render_reference(folder + "/" + files[i].first);
        double reference_level = measure_sound(reference, 0, 0.3, 2.0);
        ASSERT_GT(reference_level, 0) << files[i].first << ": no reference";
        heard.push_back({files[i].first, compare_levels_db(level, reference_level)});
        at = end;
    }
    remove_folder(folder);
    expect_one_level(heard);
}

// The game's menu song (8-channel S3M), its credits song (4-channel MOD), its
// playlist song and an MP3, each played alone: 10 seconds of each against the
// same 10 seconds of its reference.
TEST(OneLevel, GameSongsAndAnMp3)
{
    std::string folder = make_temporary_folder();
    ASSERT_TRUE(make_chord_mp3(folder + "/chord.mp3", 12));
    std::vector<HEARD_SONG> heard;
    for (const char *name : {"letsdanc.s3m", "starwars.mod", "tumbling.s3m", "chord.mp3"}) {
        std::vector<std::pair<std::string, std::string>> files;
        std::string path = folder + "/" + name;
        if (std::string(name) != "chord.mp3") {
            std::string song = read_whole_file(std::string(ZELTO_RUN_DIR) + "/" + name);
            ASSERT_FALSE(song.empty()) << name;
            write_file(path, song);
        } else {
            files.push_back({name, read_whole_file(path)});
        }
        AUDIO audio = hear_playlist(files, std::string(name) + "\n", 12.5, DEFAULT_MUSIC_VOLUME);
        double level = measure_sound(audio, 0, 0.5, 10.0);
        ASSERT_GT(level, 0) << name << " not heard";
        double reference = measure_sound(render_reference(path), 0, 0.5, 10.0);
        ASSERT_GT(reference, 0) << name << ": no reference";
        heard.push_back({name, compare_levels_db(level, reference)});
    }
    remove_folder(folder);
    expect_one_level(heard);
}

}  // namespace
