#!/usr/bin/env bash
# Builds and runs the whole test suite: the normal build with warnings as errors,
# a short run of every fuzz target, then the suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, so CTest's summary comes last.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# clang only recommends its sanitizer runtimes. The live-sound test runs a private PulseAudio
# daemon; where PipeWire already serves PulseAudio clients, installing PulseAudio would
# replace it, so there only the client tools come and that test skips.
test_packages=(clang libclang-rt-14-dev clang-format pulseaudio-utils fluid-soundfont-gm)
if ! dpkg-query -W -f='${Status}' pipewire-pulse 2>/dev/null | grep -q 'install ok installed'; then
  test_packages+=(pulseaudio)
fi
bash "$src/scripts/deps.sh" "${test_packages[@]}"
jobs=$(nproc)
# The sources keep to .clang-format: drift fails the run before anything is built.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z '*.cpp' '*.h' | (cd "$src" && xargs -0 clang-format --dry-run -Werror)
else
  find "$src" -path "$src/build" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror
fi
# A quoted include looks beside the file before the library's include root, so
# "../other/x.h" would reach a header of a library the target does not link.
# Product code names every header from its library's folder instead.
include_up='^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./'
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  upward=$(git -C "$src" grep --untracked -nE "$include_up" -- '*.cpp' '*.h' ':!tests/' || true)
else
  upward=$(cd "$src" && grep -rnE --include='*.cpp' --include='*.h' --exclude-dir=build \
    --exclude-dir=tests "$include_up" . || true)
fi
if [ -n "$upward" ]; then
  echo "Includes that climb out of their folder (name the header from its library's folder):" >&2
  echo "$upward" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
run_suite() {
  local dir=$1; shift
  cmake -S "$src" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}
run_suite "$src/build/test" -DCMAKE_BUILD_TYPE=Debug -DKOV_WERROR=ON -DKOV_BUILD_BENCH=ON
bash "$src/scripts/fuzz.sh"
run_suite "$src/build/asan" -DCMAKE_BUILD_TYPE=Debug -DKOV_WERROR=ON -DKOV_SANITIZE=ON
