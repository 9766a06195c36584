#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time on a copy
# of its seed corpus, so the repository is never written. Any crash, broken
# property, hang or memory blow-up fails the script; the input that caused it
# is kept under build/fuzz/findings/<target>/.
#
# KOV_FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/fuzz"
seconds=${KOV_FUZZ_SECONDS:-30}
targets=(song_file pattern_file chord_symbol play_order performance musicxml ireal chordpro plain_text
  chord_name)

bash "$src/scripts/deps.sh" clang libclang-rt-14-dev
export CC=clang CXX=clang++
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOV_WERROR=ON \
  -DKOV_BUILD_FUZZ=ON >/dev/null
# Only the fuzz targets and the libraries under them are built here.
cmake --build "$build" --target kov_fuzz -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

passed=0
failed=0
for t in "${targets[@]}"; do
  corpus="$work/$t"
  findings="$build/findings/$t"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  cp "$src/tests/data/fuzz/$t/"* "$corpus/"
  log="$build/findings/$t.log"
  if "$build/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz $t: FINDING (log $log, input in $findings/)"
    grep -E 'property broken|ERROR: |runtime error|SUMMARY' "$log" | head -5 || true
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
