// Key names and the key-set rules of the options menus.
#include <gtest/gtest.h>
#include <string.h>

#include "options.h"

TEST(KeyNames, TableMatchesTheGameNumbering)
{
    const struct { int code; const char *name; } cases[] = {
        {0, "???"}, {1, "A"}, {26, "Z"}, {27, "0"}, {37, "0 (Pad)"}, {47, "F1"}, {58, "F12"}, {59, "Escape"},
        {60, "~"}, {67, "Enter"}, {68, ";"}, {69, "'"}, {70, "\\"}, {71, "\\"}, {72, ","}, {73, "."},
        {75, "Space"}, {82, "Left"}, {85, "Down"}, {91, "Enter (Pad)"},
        {93, "Pause"}, {94, "Yen"}, {95, "Yen 2"}, {96, "Left Shift"}, {101, "Right Alt"}, {107, "Caps Lock"},
        {108, "Unknown Key"}, {130, "Unknown Key"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(key_names[c.code], c.name) << "code " << c.code;
    // A stored code outside the table shows as undefined instead of reading past it.
    EXPECT_STREQ(name_of_key(131), "???");
    EXPECT_STREQ(name_of_key(-5), "???");
}

TEST(KeySets, ANewKeyClearsItsOlderUse)
{
    int32_t keys[5] = {82, 83, 85, 1, 2};
    keys[2] = 82;   // the down row takes the left row's key
    clear_duplicate_keys(keys, 2, 5);
    const int32_t expected[5] = {0, 83, 82, 1, 2};
    EXPECT_EQ(memcmp(keys, expected, sizeof keys), 0);
    EXPECT_EQ(find_undefined_key(keys, 5), -1);
    keys[0] = 3;
    EXPECT_EQ(find_undefined_key(keys, 5), 0);
}

TEST(KeySets, TwoPlayersNeverShareAKey)
{
    int32_t keys[10] = {82, 83, 85, 1, 2, 10, 11, 12, 13, 14};
    keys[5] = 83;   // player 2's left becomes player 1's right
    clear_duplicate_keys(keys, 5, 10);
    EXPECT_EQ(keys[1], 0);
    EXPECT_EQ(keys[5], 83);
    EXPECT_EQ(find_undefined_key(keys, 10), -1);
}
