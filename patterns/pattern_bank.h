#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kov::patterns {

inline constexpr int kSlots = 40;
inline constexpr int kSteps = 96;  // two bars of 48 steps
inline constexpr uint8_t kHold = 0;
inline constexpr uint8_t kRest = 128;

struct BackingPattern {
  std::string name;  // empty: a free slot
  std::array<uint8_t, kSteps> steps{};
  bool wrapsAround = false;
  bool halfBeatAhead = false;
  uint8_t count = 0;  // clicks per bar: 2, 3, 4, 6, 8 or 12
  friend bool operator==(const BackingPattern&, const BackingPattern&) = default;
};

struct PatternBank {
  std::array<BackingPattern, kSlots> slots{};
  friend bool operator==(const PatternBank&, const PatternBank&) = default;
};

}  // namespace kov::patterns
