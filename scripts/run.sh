#!/usr/bin/env bash
# Builds KOV in Release and starts it in the per-user working folder, where it
# keeps its pattern bank (rhythmp). The checkout itself is never written to at run time.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh"
build="$src/build/release"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The installed launcher makes and seeds the working folder (the factory bank and
# the example songs, never overwriting the user's own) and starts kov there.
KOV_FACTORY_DIR="$src/data" KOV_PROGRAM="$build/app/kov" exec sh "$src/packaging/kov-launch" "$@"
