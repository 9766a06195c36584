#include "playback/play_order.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "playback_fixtures.h"

namespace kov::playback {
namespace {

// Expands "c 1-8 1-8 e" (1-based bar numbers) into entries.
std::vector<int> expand(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "c") {
      out.push_back(kCountBar);
    } else if (word == "e") {
      out.push_back(kEndMark);
    } else {
      const size_t dash = word.find('-');
      const int from = std::stoi(word.substr(0, dash));
      const int to = std::stoi(word.substr(dash + 1));
      for (int b = from; b <= to; ++b) out.push_back(b - 1);
    }
  }
  return out;
}

// The entries up to and including the first end mark.
std::vector<int> played(const PlayOrder& order) {
  std::vector<int> out;
  for (int i = 0; i < kPlayOrderSize; ++i) {
    out.push_back(order[i]);
    if (order[i] == kEndMark) break;
  }
  return out;
}

struct OrderCase {
  int endBar, playFrom, playTo, introBars, endingBars, choruses;
  std::string expected;
};

class BuildPlayOrderExamples : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BuildPlayOrderExamples, GivesTheOrderOfTheExample) {
  const OrderCase& c = GetParam();
  const song::Song s =
      test::songWithMarkers(c.endBar, c.playFrom, c.playTo, c.introBars, c.endingBars, c.choruses);
  PlayOrder order;
  BuildPlayOrder(s.settings, order);
  EXPECT_EQ(played(order), expand(c.expected));
}

std::string sixTimes72() {
  std::string s = "c";
  for (int i = 0; i < 6; ++i) s += " 1-72";
  return s + " e";
}

INSTANTIATE_TEST_SUITE_P(Examples, BuildPlayOrderExamples,
                         ::testing::Values(OrderCase{8, 1, 8, 0, 0, 2, "c 1-8 1-8 e"},
                                           OrderCase{16, 1, 16, 4, 4, 2, "c 1-12 5-8 13-16 e"},
                                           OrderCase{16, 5, 16, 4, 4, 2, "c 5-12 c 5-8 13-16 e"},
                                           OrderCase{16, 1, 12, 4, 4, 2, "c 1-12 c 5-8 13-16 e"},
                                           OrderCase{16, 5, 8, 4, 4, 2, "c 5-8 c 5-8 e"},
                                           OrderCase{16, 9, 16, 4, 4, 2, "c 9-12 c 9-12 e"},
                                           OrderCase{24, 1, 24, 4, 4, 3,
                                                     "c 1-20 5-20 5-16 21-24 e"},
                                           OrderCase{32, 1, 32, 8, 4, 1, "c 1-24 29-32 e"},
                                           OrderCase{32, 25, 32, 0, 8, 2, "c 25-32 c 25-32 e"},
                                           OrderCase{32, 5, 28, 8, 0, 2, "c 5-28 c 9-28 e"},
                                           OrderCase{72, 1, 72, 0, 0, 6, sixTimes72()}));

TEST(BuildPlayOrder, LongestLegalOrderHas434Entries) {
  PlayOrder order;
  BuildPlayOrder(test::songWithMarkers(72, 1, 72, 0, 0, 6).settings, order);
  EXPECT_EQ(played(order).size(), 434u);
}

TEST(BuildPlayOrder, LeavesEntriesBehindTheEndMarkAlone) {
  PlayOrder order;
  order.entries.fill(77);
  BuildPlayOrder(test::songWithMarkers(8, 1, 8, 0, 0, 1).settings, order);
  EXPECT_EQ(played(order), expand("c 1-8 e"));
  for (int i = 10; i < kPlayOrderSize; ++i) ASSERT_EQ(order[i], 77) << i;
}

// A play order with guard bytes behind it: a write past the last entry
// shows up there.
struct GuardedOrder {
  PlayOrder order;
  std::array<uint8_t, 64> guard;
};

struct BrokenCase {
  const char* what;
  int endBar, playFrom, playTo, introBars, endingBars, choruses;
};

class BuildPlayOrderBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BuildPlayOrderBroken, EndsWithinCapacityWithPlayableEntries) {
  const BrokenCase& c = GetParam();
  GuardedOrder g;
  g.order.entries.fill(0);
  g.guard.fill(0xA5);
  BuildPlayOrder(
      test::songWithMarkers(c.endBar, c.playFrom, c.playTo, c.introBars, c.endingBars, c.choruses)
          .settings,
      g.order);
  for (uint8_t b : g.guard) ASSERT_EQ(b, 0xA5) << c.what << ": wrote past the order";
  const std::vector<int> seq = played(g.order);
  ASSERT_EQ(seq.back(), kEndMark) << c.what;
  EXPECT_EQ(seq.front(), kCountBar) << c.what;
  for (size_t i = 0; i + 1 < seq.size(); ++i) {
    ASSERT_TRUE(seq[i] == kCountBar || isBar(static_cast<uint8_t>(seq[i])))
        << c.what << ": entry " << i << " is " << seq[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Markers, BuildPlayOrderBroken,
                         ::testing::Values(
                             // No chorus count is ever reached: endless without the capacity stop,
                             // with and without count bars, at every alignment of the count bars.
                             BrokenCase{"whole song, choruses 0", 72, 1, 72, 0, 0, 0},
                             BrokenCase{"one bar, choruses 0", 8, 3, 3, 0, 0, 0},
                             BrokenCase{"two bars, choruses 0", 8, 3, 4, 0, 0, 0},
                             BrokenCase{"three bars, choruses 0", 8, 3, 5, 0, 0, 0},
                             BrokenCase{"four bars, choruses 0", 8, 1, 4, 0, 0, 0},
                             BrokenCase{"five bars, choruses 0", 8, 2, 6, 0, 0, 0},
                             BrokenCase{"choruses 7", 72, 1, 72, 0, 0, 7},
                             BrokenCase{"negative choruses", 72, 1, 72, 0, 0, -1},
                             // Bars outside the chart.
                             BrokenCase{"END beyond the chart", 100, 1, 100, 0, 0, 1},
                             BrokenCase{"start before bar 1", 8, 0, 8, 0, 0, 1},
                             BrokenCase{"start beyond the chart", 8, 80, 90, 0, 0, 1},
                             BrokenCase{"ending longer than the song", 8, 1, 8, 0, 12, 2},
                             BrokenCase{"start after the end", 8, 8, 2, 0, 0, 2}));

TEST(BuildPlayOrder, EndlessOrderPutsItsEndMarkInTheLastEntry) {
  PlayOrder order;
  BuildPlayOrder(test::songWithMarkers(8, 1, 4, 0, 0, 0).settings, order);
  EXPECT_EQ(order[kPlayOrderSize - 1], kEndMark);
  for (int i = 0; i < kPlayOrderSize - 1; ++i) ASSERT_NE(order[i], kEndMark) << i;
}

TEST(BuildPlayOrder, BarsBeyondTheChartEndTheOrderAtTheChartsEnd) {
  PlayOrder order;
  BuildPlayOrder(test::songWithMarkers(100, 1, 100, 0, 0, 1).settings, order);
  EXPECT_EQ(played(order), expand("c 1-72 e"));
}

// The count-in of a practice export: the count bars before the first bar.
TEST(SetCountIn, TakesAwayOrAddsOpeningCountBars) {
  struct Case {
    int bars;
    std::string expected;
  };
  for (const Case& c :
       {Case{0, "9-12 c 9-12 e"}, Case{1, "c 9-12 c 9-12 e"}, Case{2, "c c 9-12 c 9-12 e"}}) {
    PlayOrder order;
    EXPECT_TRUE(BuildPlayOrder(test::songWithMarkers(16, 9, 12, 0, 0, 2).settings, order));
    EXPECT_TRUE(SetCountIn(order, c.bars));
    EXPECT_EQ(played(order), expand(c.expected)) << c.bars;
  }
}

TEST(SetCountIn, AnOrderThatNoLongerFitsEndsInItsLastEntry) {
  // Bars 1-4 with count bars between: 5 entries a chorus, 204 choruses fill
  // 1021 entries with the end mark, 205 choruses do not fit at all.
  song::SongSettings settings = test::songWithMarkers(8, 1, 4, 0, 0, 204).settings;
  PlayOrder order;
  EXPECT_TRUE(BuildPlayOrder(settings, order));
  EXPECT_EQ(played(order).size(), 1021u);
  EXPECT_TRUE(SetCountIn(order, 2));
  EXPECT_EQ(played(order).size(), 1022u);

  settings.choruses = 205;
  EXPECT_FALSE(BuildPlayOrder(settings, order));
  EXPECT_FALSE(SetCountIn(order, 2));
  EXPECT_EQ(order[kPlayOrderSize - 1], kEndMark);
  for (int i = 0; i < kPlayOrderSize - 1; ++i) ASSERT_NE(order[i], kEndMark) << i;
  EXPECT_EQ(order[1], kCountBar);
  EXPECT_EQ(order[2], 0);
}

}  // namespace
}  // namespace kov::playback
