#!/usr/bin/env bash
# Sets up, builds and runs every test headless: the normal build, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the tests that
# run the timer thread under ThreadSanitizer, and each fuzz target for a
# bounded time. A build that fails stops at once; failing tests
# are reported and the later stages still run. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh test
jobs=$(nproc)
# ZELTO_BUILD_DIR names the build folders (default build, build-asan, build-fuzz).
build=${ZELTO_BUILD_DIR:-build}
failed=()

echo "== build"
# Tests on even where play.sh configured the same folder without them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"
echo "== tests"
(cd "$build" && ctest --output-on-failure -j"$jobs" -LE fuzz --timeout 600) || failed+=("tests")

echo "== tests under AddressSanitizer"
cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=Debug -DZELTO_SANITIZE=ON >/dev/null
cmake --build "$build-asan" -j"$jobs"
(cd "$build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -LE "fuzz|nosan" --timeout 900) ||
  failed+=("tests under AddressSanitizer")

echo "== timer-thread tests under ThreadSanitizer"
# The tests labelled "timer" run the module player's tick on a thread of its
# own (build-tsan next to the other build folders). Every report from any
# process they start (the test programs, the helpers, the game) goes to a
# file of its own; a report fails the stage whatever the test made of it.
cmake -S . -B "$build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_TSAN=ON >/dev/null
cmake --build "$build-tsan" -j"$jobs"
reports="$(cd "$build-tsan" && pwd)/tsan-reports"
rm -rf "$reports" && mkdir -p "$reports"
(cd "$build-tsan" && TSAN_OPTIONS="log_path=$reports/report" ctest --output-on-failure -j"$jobs" -L timer --timeout 900) ||
  failed+=("timer-thread tests under ThreadSanitizer")
if compgen -G "$reports/report.*" >/dev/null; then
  cat "$reports"/report.*
  failed+=("ThreadSanitizer reports")
fi

echo "== fuzzing"
CC=clang CXX=clang++ cmake -S . -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_FUZZ=ON >/dev/null
cmake --build "$build-fuzz" -j"$jobs"
(cd "$build-fuzz" && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" -L fuzz --timeout 600) || failed+=("fuzzing")

if [ ${#failed[@]} -ne 0 ]; then
  printf '== FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "== all tests passed"
