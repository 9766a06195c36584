#include "main_window/bar_shading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kov::gui {
namespace {

struct ShadingCase {
  int16_t endBar, introBars, endingBars;
  std::vector<int> greyBars;  // bar indexes 0..71
};

void PrintTo(const ShadingCase& c, std::ostream* os) {
  *os << "END " << c.endBar << ", intro " << c.introBars << ", ending " << c.endingBars;
}

std::string caseName(const ::testing::TestParamInfo<ShadingCase>& info) {
  auto number = [](int v) { return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v); };
  const ShadingCase& c = info.param;
  return "end" + number(c.endBar) + "_intro" + number(c.introBars) + "_ending" +
         number(c.endingBars);
}

class BarShadingTest : public ::testing::TestWithParam<ShadingCase> {};

TEST_P(BarShadingTest, IntroAndEndingBarsAreGrey) {
  const ShadingCase& c = GetParam();
  song::SongSettings s;
  s.endBar = c.endBar;
  s.introBars = c.introBars;
  s.endingBars = c.endingBars;
  const BarShading shading = computeBarShading(s);
  for (int bar = 0; bar < song::kBars; ++bar) {
    const bool grey = std::find(c.greyBars.begin(), c.greyBars.end(), bar) != c.greyBars.end();
    EXPECT_EQ(shading[bar], grey ? kShadeGrey : kShadeWhite) << "bar index " << bar;
  }
}

std::vector<int> range(int first, int end) {
  std::vector<int> bars;
  for (int b = first; b < end; ++b) bars.push_back(b);
  return bars;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Markers, BarShadingTest,
    ::testing::Values(ShadingCase{72, 0, 0, {}},
                      ShadingCase{72, 8, 8, join(range(0, 8), range(64, 72))},
                      ShadingCase{72, 68, 0, range(0, 68)},
                      ShadingCase{24, 4, 4, join(range(0, 4), range(20, 24))},
                      // Markers from a song file outside the 72 bars: only the bars that exist.
                      ShadingCase{80, 0, 12, range(68, 72)}, ShadingCase{72, 100, 0, range(0, 72)},
                      ShadingCase{8, -4, -4, {}}, ShadingCase{-8, 0, 4, {}}),
    caseName);

}  // namespace
}  // namespace kov::gui
