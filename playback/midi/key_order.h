#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace kov::midi {

// When a word asked for at a time may take effect: not before a word sent
// earlier for the same key of the same channel, and a word that is not a
// note (a Program Change) not before any word sent earlier on its channel.
// So a delayed strike is never overtaken by its own release, not even when
// a stalled tick and the next one come close together or a stop comes just
// after a tick; words for other keys keep the times they ask for. Times are
// in whatever unit the port counts (nanoseconds, frames, file ticks).
class KeyOrder {
 public:
  // The earliest time a word may take effect at, as place() would give it
  // for a word that asks for no time of its own; nothing is recorded.
  int64_t earliest(uint32_t word) const {
    const size_t channel = word & 0x0F;
    if (isKeyed(word)) return std::max(barrier_[channel], keys_[channel][(word >> 8) & 0x7F]);
    return std::max(barrier_[channel], latest_[channel]);
  }

  int64_t place(uint32_t word, int64_t wanted) {
    const size_t channel = word & 0x0F;
    int64_t at = std::max(wanted, barrier_[channel]);
    if (isKeyed(word)) {
      int64_t& key = keys_[channel][(word >> 8) & 0x7F];
      at = std::max(at, key);
      key = at;
    } else {
      at = std::max(at, latest_[channel]);
      barrier_[channel] = at;
    }
    latest_[channel] = std::max(latest_[channel], at);
    return at;
  }

 private:
  static bool isKeyed(uint32_t word) {
    const uint32_t kind = word & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xA0;
  }

  static constexpr int64_t kLongAgo = std::numeric_limits<int64_t>::min();
  static constexpr std::array<int64_t, 128> kNoKeys = [] {
    std::array<int64_t, 128> a{};
    a.fill(kLongAgo);
    return a;
  }();
  static constexpr std::array<int64_t, 16> kNoChannels = [] {
    std::array<int64_t, 16> a{};
    a.fill(kLongAgo);
    return a;
  }();
  std::array<std::array<int64_t, 128>, 16> keys_ = [] {
    std::array<std::array<int64_t, 128>, 16> a{};
    a.fill(kNoKeys);
    return a;
  }();
  std::array<int64_t, 16> latest_ = kNoChannels;   // of any word of the channel
  std::array<int64_t, 16> barrier_ = kNoChannels;  // of its last word not a note
};

}  // namespace kov::midi
