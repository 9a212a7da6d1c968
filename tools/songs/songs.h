// The two fixed songs of the game, as note data.
#pragma once
#include "tracker_writer.h"

SONG make_menu_song();     // written as letsdanc.s3m
SONG make_credits_song();  // written as starwars.mod
