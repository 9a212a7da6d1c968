// Datafile objects of the type "KPL " go to the player's own-format reader once the type is registered; a damaged one cannot end the program.
#include "testkit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

void put_be32(std::string &s, unsigned v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (char)((v >> shift) & 255);
}

// An uncompressed datafile of one object of the given type and data.
std::string write_datafile(const char *type, const std::string &data)
{
    std::string s = "slh.ALL.";
    put_be32(s, 1);
    s += type;
    put_be32(s, (unsigned)data.size());
    put_be32(s, (unsigned)data.size());
    s += data;
    return write_test_file("kpl.dat", s);
}

TEST(DatafileType, KplObjectsAreReadByThePlayerOnceRegistered)
{
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // A module in the own format that stops short after its signature.
    std::string path = write_datafile("KPL ", "KAPLO 01 module : cut short");

    // Unknown to the library, the object is plain bytes and the file loads.
    DATAFILE *raw = load_datafile(path.c_str());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0].type, DAT_ID('K', 'P', 'L', ' '));
    unload_datafile(raw);

    // Opening the player registers the type: the reader refuses the broken
    // module, which comes out as an empty module (the library itself would
    // free a refused object twice) with the reader's message kept.
    reopen_test_player(4);
    strcpy(module_error_text, "\n");
    DATAFILE *read = load_datafile(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_STRNE(module_error_text, "\n");
    KAPLO *empty = (KAPLO *)read[0].dat;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->song_length, 0);
    EXPECT_EQ(empty->sample_count, 0);
    start_module_playback(empty, -1);
    run_ticks(3);
    EXPECT_EQ(check_module_playing(), 0);
    // Registering again changes nothing; unloading frees the module.
    register_module_datafile_type();
    unload_datafile(read);
    unlink(path.c_str());
}

} // namespace
