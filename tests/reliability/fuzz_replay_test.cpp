#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/properties.h"
#include "harmony/chord_symbol.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"

namespace kov::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

constexpr Target kTargets[] = {
    {"song_file", checkSongFile},
    {"pattern_file", checkPatternFile},
    {"chord_symbol", checkChordSymbol},
    {"play_order", checkPlayOrder},
    {"performance", checkPerformance},
    {"musicxml", checkMusicXml},
    {"ireal", checkIReal},
    {"chordpro", checkChordPro},
    {"plain_text", checkPlainText},
    {"chord_name", checkChordName},
};

// Seeds live in fuzz/<target>, inputs of past findings in reliability/<target>.
std::vector<fs::path> inputsOf(const std::string& target) {
  std::vector<fs::path> out;
  for (const char* root : {"fuzz", "reliability"}) {
    const fs::path folder = fs::path(KOV_TEST_DATA_DIR) / root / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) out.push_back(entry.path());
    }
  }
  return out;
}

std::string bytesOf(const fs::path& path) {
  std::string bytes;
  EXPECT_EQ(platform::readWholeFile(path.string(), bytes), platform::kOk) << path;
  return bytes;
}

void PrintTo(const Target& target, std::ostream* os) {
  *os << target.name;
}

class FuzzReplay : public testing::TestWithParam<Target> {};

// Every input the fuzzers start from, and every input that once broke a
// property, keeps all properties in the ordinary and the sanitizer builds.
TEST_P(FuzzReplay, EverySeedAndFixtureKeepsTheProperties) {
  const std::vector<fs::path> inputs = inputsOf(GetParam().name);
  ASSERT_FALSE(inputs.empty()) << "no seeds for " << GetParam().name;
  for (const fs::path& input : inputs) {
    EXPECT_EQ(GetParam().check(bytesOf(input)), "") << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

// Found by the chord symbol fuzzer: a relative key near INT_MAX overflowed
// the sum of pitch and key when naming letters in a relative song.
TEST(FuzzRegression, ChordSymbolWithAKeyAtTheIntLimit) {
  const std::string input =
      bytesOf(fs::path(KOV_TEST_DATA_DIR) / "reliability" / "chord_symbol" / "key_int_max");
  EXPECT_EQ(checkChordSymbol(input), "");

  harmony::Notation n;
  n.relative = true;
  n.roman = false;
  n.sharps = true;
  // INT_MAX is 7 more than a multiple of 12: degree Ⅱ (stored 2) names G#.
  n.key = INT_MAX;
  EXPECT_EQ(harmony::ChordSymbol({2, 0, 0, 0, 0, 0, 0, 0}, n), "G#");
  n.key = INT_MIN;  // 4 more than a multiple of 12: Ⅱ names F
  EXPECT_EQ(harmony::ChordSymbol({2, 0, 0, 0, 0, 0, 0, 0}, n), "F");
}

}  // namespace
}  // namespace kov::fuzz
