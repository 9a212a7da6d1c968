// The seven background pictures, each drawn by code at 640 x 480.
#pragma once
#include "../common/datafile_writer.h"

enum { SCENE_W = 640, SCENE_H = 480, SCENE_COUNT = 7 };

PICTURE make_scene(int k);
