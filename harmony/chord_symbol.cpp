#include "harmony/chord_symbol.h"

#include <array>
#include <string_view>

namespace kov::harmony {
namespace {

// Quality suffix by third (rows) and seventh (columns).
constexpr std::array<std::array<std::string_view, 4>, 5> kQuality = {{
    {"", "7", "M7", "6"},
    {"m", "m7", "mM7", "m6"},
    {"sus4", "7sus4", "M7sus4", "6sus4"},
    {"dim", "dim", "dim", "dim"},
    {"aug", "aug", "aug", "aug"},
}};
constexpr std::array<std::string_view, 4> kNinth = {"", "(9)", "(-9)", "(+9)"};
constexpr std::array<std::string_view, 3> kEleventh = {"", "(11)", "(+11)"};
constexpr std::array<std::string_view, 3> kThirteenth = {"", "(13)", "(-13)"};
constexpr std::array<std::string_view, 3> kFifth = {"", "(-5)", "(+5)"};

template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& items, uint8_t value) {
  return value < N ? items[value] : std::string_view();
}

}  // namespace

std::string ChordSymbol(const ChordCell& cell, const Notation& notation) {
  std::string text = PitchName(cell.root - 1, notation);
  if (cell.third < kQuality.size()) {
    // A seventh outside 0..3 is shown as none.
    text += cell.seventh < 4 ? kQuality[cell.third][cell.seventh] : kQuality[cell.third][0];
  }
  if (cell.third <= 2) {
    text += pick(kNinth, cell.ninth);
    text += pick(kEleventh, cell.eleventh);
    text += pick(kThirteenth, cell.thirteenth);
    text += pick(kFifth, cell.fifth);
  }
  if (cell.bass != 0 && cell.bass != cell.root) {
    text += "/";
    text += PitchName(cell.bass - 1, notation);
  }
  return text;
}

}  // namespace kov::harmony
