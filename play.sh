#!/usr/bin/env bash
# Sets up, builds, makes the data files and starts Zelto in build/run.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
# The game and its data files only: the test suite is test.sh's.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
exec ./zelto
