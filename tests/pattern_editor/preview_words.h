#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kov::test {

// The preview's messages on the shared port, as the tests expect them.
using Words = std::vector<uint32_t>;

inline const Words kClick = {0x1AC9, 0x7F2599};
inline const Words kRelease = {0x01C0, 0x3C80, 0x4080, 0x4380};

inline Words strike(uint32_t v) {
  return {0x01C0, 0x3C90 | v << 16, 0x4090 | v << 16, 0x4390 | v << 16};
}

inline Words join(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace kov::test
