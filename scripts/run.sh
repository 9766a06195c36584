#!/usr/bin/env bash
# Builds KOV in Release and starts it in the per-user working folder, where it
# keeps its pattern bank (rhythmp). The checkout itself is never written to at run time.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh"
build="$src/build/release"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
work="${XDG_DATA_HOME:-$HOME/.local/share}/kov"
mkdir -p "$work"
# Seed the factory bank and the example songs, never overwriting the user's own.
if [ -f "$src/data/rhythmp" ] && [ ! -e "$work/rhythmp" ]; then cp "$src/data/rhythmp" "$work/rhythmp"; fi
for f in "$src"/data/examples/*.kov; do
  [ -e "$f" ] || continue
  [ -e "$work/$(basename "$f")" ] || cp "$f" "$work/"
done
cd "$work"
exec "$build/app/kov" "$@"
