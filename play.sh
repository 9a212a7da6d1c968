#!/usr/bin/env bash
# Sets up, builds, makes the data files and starts Zelto in build/run.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
exec ./zelto
