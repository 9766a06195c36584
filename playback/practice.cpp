#include "playback/practice.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "song/song.h"

namespace kov::playback {

KeyPlan::KeyPlan(int stepSemitones, bool random, uint32_t seed)
    : step_(((stepSemitones % kKeys) + kKeys) % kKeys), random_(random), state_(seed | 1u) {}

uint32_t KeyPlan::draw() {
  // xorshift32: small, and the same on every machine and library.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void KeyPlan::drawRound() {
  // The first round starts in the song's key and draws the other eleven;
  // every later round draws all twelve.
  const bool first = drawn_.size() == 1;
  std::array<int, kKeys> bag{};
  std::iota(bag.begin(), bag.end(), 0);
  const int from = first ? 1 : 0;
  for (int i = kKeys - 1; i > from; --i) {
    const int j = from + static_cast<int>(draw() % static_cast<uint32_t>(i - from + 1));
    std::swap(bag[static_cast<size_t>(i)], bag[static_cast<size_t>(j)]);
  }
  if (!first && bag[0] == drawn_.back()) std::swap(bag[0], bag[1]);
  drawn_.insert(drawn_.end(), bag.begin() + from, bag.end());
}

int KeyPlan::keyOf(int repeats) {
  if (repeats <= 0) return 0;
  if (!random_) return static_cast<int>((static_cast<long long>(repeats) * step_) % kKeys);
  while (static_cast<int>(drawn_.size()) <= repeats) drawRound();
  return drawn_[static_cast<size_t>(repeats)];
}

int loopPassesHeld(int times) {
  return times <= 0 ? 3 : std::min(times, 3);
}

bool BuildLoopOrder(int from, int to, int passes, int countIn, PlayOrder& order) {
  if (from < 0 || to >= song::kBars || to < from) return false;
  passes = std::clamp(passes, 1, 3);
  countIn = std::clamp(countIn, 0, 2);
  auto& out = order.entries;
  size_t i = 0;
  for (int c = 0; c < countIn; ++c) out[i++] = kCountBar;
  for (int p = 0; p < passes; ++p) {
    for (int b = from; b <= to; ++b) out[i++] = static_cast<uint8_t>(b);
  }
  out[i] = kEndMark;
  return true;
}

}  // namespace kov::playback
