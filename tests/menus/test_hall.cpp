// Hall-of-fame places, slots and row texts against the default table.
#include <gtest/gtest.h>
#include <string.h>

#include "chart.h"
#include "halldisplay.h"

// Checks how a score finds its place in the hall of fame, how opening a slot shifts the records,
// and how a row is laid out. The table is global and opening a slot changes it, so the fixture
// puts the default records back before each of its tests.
class HallTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        static HALL_ENTRY defaults[HALL_SIZE];
        static bool ready = false;
        // The names are unscrambled once per process; later set-ups restore the saved copy.
        if (!ready) {
            unscramble_default_names();
            memcpy(defaults, hall_of_fame, sizeof defaults);
            ready = true;
        }
        memcpy(hall_of_fame, defaults, sizeof defaults);
    }
};

TEST_F(HallTable, PlacesAgainstTheDefaults)
{
    // The defaults run from 1400 down to 400: equalling the tenth score earns place 10, while 399
    // gets -1.
    const struct { int score, place; } cases[] = {
        {1400, 1}, {1401, 1}, {399, -1}, {400, 10}, {0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find_hall_place(c.score), c.place) << "score " << c.score;
    // An equal score enters above the record it equals.
    EXPECT_EQ(find_hall_place(hall_of_fame[4].score), 5);
}

TEST_F(HallTable, OpeningTheTenthClearsOnlyIt)
{
    HALL_ENTRY before[HALL_SIZE];
    memcpy(before, hall_of_fame, sizeof before);
    open_hall_slot(10);
    EXPECT_EQ(memcmp(before, hall_of_fame, 9 * sizeof(HALL_ENTRY)), 0);
    EXPECT_STREQ(hall_of_fame[9].name, "");
    EXPECT_EQ(hall_of_fame[9].lines, 0);
    EXPECT_EQ(hall_of_fame[9].score, 0);
}

TEST_F(HallTable, OpeningTheFirstMovesNineDown)
{
    HALL_ENTRY before[HALL_SIZE];
    memcpy(before, hall_of_fame, sizeof before);
    open_hall_slot(1);
    // The old tenth record, before[9], drops out.
    for (int i = 1; i < HALL_SIZE; i++)
        EXPECT_EQ(memcmp(&hall_of_fame[i], &before[i - 1], sizeof(HALL_ENTRY)), 0) << "record " << i;
    EXPECT_STREQ(hall_of_fame[0].name, "");
    EXPECT_EQ(hall_of_fame[0].score, 0);
}

TEST(HallRows, ColumnsAreAligned)
{
    format_hall_row(1, "Ann", 7, 42);
    // Place n fills hall_items[n + 1]; the name is padded to 20 columns, the numbers right-aligned
    // in 9 and 10.
    EXPECT_STREQ(hall_items[2], " 1. Ann                         7        42");
    format_hall_row(10, "Twenty characters ok", 104, 99999);
    EXPECT_STREQ(hall_items[11], "10. Twenty characters ok      104     99999");
    // A place outside 1..10 writes nothing.
    format_hall_row(11, "x", 1, 1);
    EXPECT_STREQ(hall_items[12], "");
}
