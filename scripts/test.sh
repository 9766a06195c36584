#!/usr/bin/env bash
# Builds and runs the whole test suite twice: the normal build with warnings as
# errors, then under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh" clang
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
run_suite() {
  local dir=$1; shift
  cmake -S "$src" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}
run_suite "$src/build/test" -DCMAKE_BUILD_TYPE=Debug -DKOV_WERROR=ON -DKOV_BUILD_BENCH=ON
run_suite "$src/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKOV_WERROR=ON -DKOV_SANITIZE=ON
bash "$src/scripts/fuzz.sh"
