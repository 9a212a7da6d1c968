// Writes truecolour pictures as PNG files (stored, uncompressed deflate blocks).
#pragma once
#include <string>

#include "../common/datafile_writer.h"

bool write_png(const std::string &path, const PICTURE &p);
