// The key code table: every game code reaches its own Allegro key, the renumbered rows land right.
#include <allegro.h>
#include <gtest/gtest.h>

#include <set>

#include "keycodes.h"

// Checks the table that turns game key codes into Allegro's, and the held-key lookup built on it.
// Codes run from 1 to GAME_KEY_COUNT - 1 and must map one to one; 0 stands for no key in both
// directions. No keyboard is installed, as the last test writes Allegro's key[] itself.
TEST(KeyCodes, EveryGameKeyHasItsOwnAllegroKey)
{
    std::set<int> used;
    for (int game = 1; game < GAME_KEY_COUNT; game++) {
        int allegro = allegro_key_from_game(game);
        ASSERT_GT(allegro, 0) << "game key " << game;
        ASSERT_LT(allegro, KEY_MAX) << "game key " << game;
        // insert reports false for a value already in the set, which exposes two game codes
        // sharing one key.
        EXPECT_TRUE(used.insert(allegro).second) << "game key " << game << " shares Allegro key " << allegro;
    }
    // Keys the game cannot name are reached by no code.
    for (int allegro : { (int)KEY_KANA, (int)KEY_KANJI, (int)KEY_UNKNOWN1, (int)KEY_UNKNOWN8 })
        EXPECT_FALSE(used.count(allegro)) << allegro;
}

TEST(KeyCodes, RenumberedRows)
{
    const struct { int game, allegro; } rows[] = {
        { 1, KEY_A }, { 59, KEY_ESC }, { 82, KEY_LEFT }, { 85, KEY_DOWN }, { 93, KEY_PAUSE },
        { 94, KEY_YEN }, { 96, KEY_LSHIFT }, { 97, KEY_RSHIFT }, { 98, KEY_LCONTROL },
        { 99, KEY_RCONTROL }, { 100, KEY_ALT }, { 101, KEY_ALTGR }, { 102, KEY_LWIN },
        { 103, KEY_RWIN }, { 104, KEY_MENU }, { 105, KEY_SCRLOCK }, { 106, KEY_NUMLOCK },
        { 107, KEY_CAPSLOCK },
    };
    for (const auto &row : rows)
        EXPECT_EQ(allegro_key_from_game(row.game), row.allegro) << "game key " << row.game;
    // These pin Allegro's own numbering: game codes 96 and 107 both lie 19 below their Allegro
    // keys, 115 and 126.
    EXPECT_EQ(KEY_LSHIFT, 115);
    EXPECT_EQ(KEY_CAPSLOCK, 126);
}

TEST(KeyCodes, CodesOutsideTheTablesGiveNoKey)
{
    for (int game : { 0, -1, 108, 127, 1000 })
        EXPECT_EQ(allegro_key_from_game(game), 0) << game;
}

TEST(KeyCodes, HeldKeyIsReadThroughTheTable)
{
    key[KEY_RSHIFT] = 1;
    EXPECT_TRUE(is_game_key_held(97));
    EXPECT_FALSE(is_game_key_held(96));
    // 116 is Allegro's Right Shift but no game key.
    EXPECT_FALSE(is_game_key_held(116));
    key[KEY_RSHIFT] = 0;
    EXPECT_FALSE(is_game_key_held(97));
    // Entry 0 is set on purpose: an unknown code maps to 0 and must not read as held through that
    // entry.
    key[0] = 1;
    EXPECT_FALSE(is_game_key_held(0));
    key[0] = 0;
}
