#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kov::harmony {

// One chord slot of the chart: the positions selected in the eight entry lists.
// root and bass are pitch class + 1 (0 = none); root 0 marks an empty cell.
struct ChordCell {
  uint8_t root = 0;
  uint8_t third = 0;       // 0 major, 1 minor, 2 sus4, 3 dim, 4 aug
  uint8_t fifth = 0;       // 0 perfect, 1 flat, 2 sharp
  uint8_t seventh = 0;     // 0 none, 1 minor 7th, 2 major 7th, 3 sixth
  uint8_t ninth = 0;       // 0 none, 1 9, 2 -9, 3 +9
  uint8_t eleventh = 0;    // 0 none, 1 11, 2 +11
  uint8_t thirteenth = 0;  // 0 none, 1 13, 2 -13
  uint8_t bass = 0;        // 0 none, else pitch class + 1

  bool empty() const { return root == 0; }
  // The eight bytes in file order.
  std::array<uint8_t, 8> bytes() const {
    return {root, third, fifth, seventh, ninth, eleventh, thirteenth, bass};
  }
  static ChordCell fromBytes(const std::array<uint8_t, 8>& b) {
    return {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
  }
  friend bool operator==(const ChordCell&, const ChordCell&) = default;
};

// Items of the entry lists, by position.
inline constexpr std::array<std::string_view, 5> kThirdItems = {"Major", "Minor", "sus4", "dim",
                                                                "aug"};
inline constexpr std::array<std::string_view, 3> kFifthItems = {"5", "-5", "+5"};
inline constexpr std::array<std::string_view, 4> kSeventhItems = {"", "7", "M7", "6"};
inline constexpr std::array<std::string_view, 4> kNinthItems = {"", "9", "-9", "+9"};
inline constexpr std::array<std::string_view, 3> kEleventhItems = {"", "11", "+11"};
inline constexpr std::array<std::string_view, 3> kThirteenthItems = {"", "13", "-13"};

}  // namespace kov::harmony
