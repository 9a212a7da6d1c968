// The game's songs, as note data: the two fixed ones and one for playing.
#pragma once
#include "tracker_writer.h"

SONG make_menu_song();     // written as letsdanc.s3m
SONG make_credits_song();  // written as starwars.mod
SONG make_game_song();     // written as tumbling.s3m
