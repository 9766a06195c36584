/*
 * Drives the edits of a song's markers (END, intro, ending, play range, choruses) and count mode,
 * and compares the results with tables of expected values. Steps move one marker up or down with
 * wrap-around, while row setters take a chart row and may refuse with a message. Each edit changes
 * the Song in place and returns an EditResult that tells whether it was refused and whether
 * shading is needed. Beyond the tables, steps, row setters and the two clears are run from
 * generated layouts and judged by markersValid.
 */
#include "song/markers.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "song_test_support.h"

namespace kov::song {
namespace {

using testing::songWithMarkers;

using StepOp = EditResult (*)(Song&, Direction);
using RowOp = EditResult (*)(Song&, int);

// Both ends are included and step must not be 0. A negative step counts down: range(12, 4, -4)
// gives 12, 8, 4.
std::vector<int> range(int first, int last, int step) {
  std::vector<int> v;
  for (int x = first; step > 0 ? x <= last : x >= last; x += step) v.push_back(x);
  return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Repeated steps of one marker: the values it takes, wrap included.
struct CycleCase {
  const char* name;
  StepOp op;
  Direction direction;
  Markers start;
  int16_t Markers::*field;
  // One value per step, so the length of this list sets how many steps are run.
  std::vector<int> expected;
};

TEST(MarkerSteps, CycleThroughTheirRangesAndWrap) {
  const auto up = Direction::Up;
  const auto down = Direction::Down;
  // The intro and ending limits follow from E - I - 2N >= 4: one row stays free, with the ending
  // counted twice. With E 72 and N 8 the intro stops at 72 - 16 - 4 = 52. With E 72 and I 8 the
  // ending could reach 30 and stops at 28, the last multiple of 4. E 8 allows 2 bars, so the
  // ending stays at 0. A start of {} is the whole 72-bar song with 3 choruses.
  const std::vector<CycleCase> cases = {
      {"END up from 64", StepEndBar, up, {64, 0, 0, 1, 64, 3}, &Markers::endBar, {68, 72, 4, 8}},
      {"END down from 8", StepEndBar, down, {8, 0, 0, 1, 8, 3}, &Markers::endBar, {4, 72, 68}},
      {"intro up, E 72", StepIntroBars, up, {}, &Markers::introBars, concat(range(4, 68, 4), {0})},
      {"intro down, E 72",
       StepIntroBars,
       down,
       {},
       &Markers::introBars,
       concat(range(68, 0, -4), {68})},
      {"intro up, E 72 N 8",
       StepIntroBars,
       up,
       {72, 0, 8, 1, 72, 3},
       &Markers::introBars,
       concat(range(4, 52, 4), {0})},
      {"intro down, E 72 N 8",
       StepIntroBars,
       down,
       {72, 0, 8, 1, 72, 3},
       &Markers::introBars,
       {52, 48}},
      {"intro, E 4", StepIntroBars, down, {4, 0, 0, 1, 4, 3}, &Markers::introBars, {0, 0}},
      {"ending up, E 72",
       StepEndingBars,
       up,
       {},
       &Markers::endingBars,
       concat(range(4, 32, 4), {0})},
      {"ending down, E 72",
       StepEndingBars,
       down,
       {},
       &Markers::endingBars,
       concat(range(32, 0, -4), {32})},
      {"ending up, E 72 I 8",
       StepEndingBars,
       up,
       {72, 8, 0, 1, 72, 3},
       &Markers::endingBars,
       concat(range(4, 28, 4), {0})},
      {"ending down, E 72 I 8",
       StepEndingBars,
       down,
       {72, 8, 0, 1, 72, 3},
       &Markers::endingBars,
       {28, 24}},
      {"ending up, E 24",
       StepEndingBars,
       up,
       {24, 0, 0, 1, 24, 3},
       &Markers::endingBars,
       {4, 8, 0}},
      {"ending down, E 20",
       StepEndingBars,
       down,
       {20, 0, 0, 1, 20, 3},
       &Markers::endingBars,
       {8, 4, 0, 8}},
      {"ending, E 8 has no room",
       StepEndingBars,
       up,
       {8, 0, 0, 1, 8, 3},
       &Markers::endingBars,
       {0, 0}},
      {"ending down, E 8", StepEndingBars, down, {8, 0, 0, 1, 8, 3}, &Markers::endingBars, {0}},
      {"from up, T 72", StepPlayFrom, up, {}, &Markers::playFrom, concat(range(5, 69, 4), {1})},
      {"from up, T 40",
       StepPlayFrom,
       up,
       {72, 0, 0, 1, 40, 3},
       &Markers::playFrom,
       concat(range(5, 37, 4), {1})},
      {"from down, T 40", StepPlayFrom, down, {72, 0, 0, 1, 40, 3}, &Markers::playFrom, {37, 33}},
      {"from down, T 72", StepPlayFrom, down, {}, &Markers::playFrom, {69, 65}},
      {"from up, E 4", StepPlayFrom, up, {4, 0, 0, 1, 4, 3}, &Markers::playFrom, {1, 1}},
      {"to up from 72, F 9", StepPlayTo, up, {72, 0, 0, 9, 72, 3}, &Markers::playTo, {12, 16}},
      {"to up, E 40 F 1",
       StepPlayTo,
       up,
       {40, 0, 0, 1, 4, 3},
       &Markers::playTo,
       concat(range(8, 40, 4), {4})},
      {"to down at F + 3",
       StepPlayTo,
       down,
       {72, 0, 0, 9, 12, 3},
       &Markers::playTo,
       concat(concat({72}, range(68, 12, -4)), {72})},
      {"choruses up", StepChoruses, up, {}, &Markers::choruses, {4, 5, 6, 1, 2, 3}},
      {"choruses down", StepChoruses, down, {}, &Markers::choruses, {2, 1, 6, 5, 4, 3}},
  };
  // The play range steps keep whole rows: with T 40, F goes up to 37 and wraps to 1; with F 9, T
  // wraps from 72 to 12, the end of F's own row.
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = songWithMarkers(c.start);
    std::vector<int> seen;
    for (size_t k = 0; k < c.expected.size(); ++k) {
      // Steps build on each other in one song: END up from 64 gives 68, 72, then wraps to 4 and
      // goes on to 8.
      c.op(song, c.direction);
      seen.push_back(markersOf(song.settings).*c.field);
    }
    EXPECT_EQ(seen, c.expected);
  }
}

// A step changes only its own marker, except END, which drops the intro, the
// ending and the play range back to the whole song.
struct SingleStepCase {
  const char* name;
  StepOp op;
  Direction direction;
  Markers start;
  // All six markers after the step, so one that moved by mistake shows up too.
  Markers expected;
  bool shading;
};

TEST(MarkerSteps, ChangeOnlyWhatTheyOwnAndAskForShadingOfTheLayout) {
  const auto up = Direction::Up;
  const auto down = Direction::Down;
  const std::vector<SingleStepCase> cases = {
      {"END up wraps", StepEndBar, up, {72, 8, 8, 5, 40, 2}, {4, 0, 0, 1, 4, 2}, true},
      {"END down", StepEndBar, down, {40, 4, 4, 9, 20, 5}, {36, 0, 0, 1, 36, 5}, true},
      {"END down wraps", StepEndBar, down, {4, 0, 0, 1, 4, 6}, {72, 0, 0, 1, 72, 6}, true},
      {"intro", StepIntroBars, up, {72, 8, 8, 5, 40, 2}, {72, 12, 8, 5, 40, 2}, true},
      {"ending", StepEndingBars, down, {72, 8, 8, 5, 40, 2}, {72, 8, 4, 5, 40, 2}, true},
      {"from", StepPlayFrom, up, {72, 8, 8, 5, 40, 2}, {72, 8, 8, 9, 40, 2}, false},
      {"to", StepPlayTo, down, {72, 8, 8, 5, 40, 2}, {72, 8, 8, 5, 36, 2}, false},
      {"choruses", StepChoruses, up, {72, 8, 8, 5, 40, 2}, {72, 8, 8, 5, 40, 3}, false},
  };
  for (const SingleStepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = songWithMarkers(c.start);
    // Count mode and one root differ from a new song's, so a step that reset either would break
    // the comparison with expected.
    song.settings.countMode = 1;
    song.chart.cells[7].root = 5;
    Song expected = song;
    setMarkers(expected.settings, c.expected);
    const EditResult result = c.op(song, c.direction);
    EXPECT_TRUE(result.accepted());
    EXPECT_EQ(result.shading, c.shading);
    EXPECT_EQ(song, expected);
  }
}

// Every layout that keeps the marker rules.
std::vector<Markers> allValidLayouts() {
  std::vector<Markers> all;
  for (int e = 4; e <= 72; e += 4) {
    for (int i = 0; i < e; i += 4) {
      // The ending is counted twice, and at least one row of four bars must remain. With e = 8
      // that leaves (i, n) = (0, 0) and (4, 0).
      for (int n = 0; e - i - 2 * n >= 4; n += 4) {
        // F is the first bar of a row and T the last bar of the same or a later row. With e = 8
        // that gives 1-4, 1-8 and 5-8, so six layouts together with the two pairs of i and n.
        for (int f = 1; f < e; f += 4) {
          for (int t = f + 3; t <= e; t += 4) {
            all.push_back({static_cast<int16_t>(e), static_cast<int16_t>(i),
                           static_cast<int16_t>(n), static_cast<int16_t>(f),
                           static_cast<int16_t>(t), 3});
          }
        }
      }
    }
  }
  return all;
}

// Gives steps and row setters one signature, so that they can run from a single list; the
// direction or row is bound into op.
struct NamedOp {
  std::string name;
  std::function<EditResult(Song&)> op;
};

void addSteps(std::vector<NamedOp>& ops, const char* name, StepOp step) {
  ops.push_back({std::string(name) + " up", [step](Song& s) { return step(s, Direction::Up); }});
  ops.push_back(
      {std::string(name) + " down", [step](Song& s) { return step(s, Direction::Down); }});
}

void addRows(std::vector<NamedOp>& ops, const char* name, RowOp set) {
  for (int row = 0; row < kRows; ++row) {
    // row is captured by value, so each entry keeps its own row after the loop has ended.
    ops.push_back({std::string(name) + " row " + std::to_string(row),
                   [set, row](Song& s) { return set(s, row); }});
  }
}

// Runs every op on every layout; reports the first that breaks the rules or
// that changes anything while refusing.
void expectRulesKept(const std::vector<Markers>& layouts, const std::vector<NamedOp>& ops) {
  // One song serves all runs. Only the markers are set back before each op, which is enough
  // because the check below reads no other part of the song.
  Song song;
  long broken = 0;
  std::string first;
  for (const Markers& start : layouts) {
    for (const NamedOp& op : ops) {
      setMarkers(song.settings, start);
      const EditResult result = op.op(song);
      const Markers after = markersOf(song.settings);
      // A refusal must leave the markers as they were; an accepted edit may change them but has to
      // end on a valid layout.
      if (!markersValid(after) || (!result.accepted() && after != start)) {
        // Only the first failure is described, since one wrong rule can break thousands of runs;
        // the count tells how far it reaches.
        if (first.empty()) {
          std::ostringstream os;
          os << op.name << " from ";
          PrintTo(start, &os);
          os << " gave ";
          PrintTo(after, &os);
          first = os.str();
        }
        ++broken;
      }
    }
  }
  EXPECT_EQ(broken, 0) << first;
}

TEST(MarkerRules, EveryValidLayoutIsAccepted) {
  // The sweep in the next test says something about the edits only if its starting points are
  // valid, so the generator is checked against markersValid first.
  for (const Markers& m : allValidLayouts()) {
    if (!markersValid(m)) {
      std::ostringstream os;
      PrintTo(m, &os);
      FAIL() << os.str();
    }
  }
}

// The END, intro and ending edits read only E, I and N, the play range edits
// only E, F and T, and no rule ties I or N to F or T; so each group is run
// over every combination of what it reads.
TEST(MarkerRules, EveryEditFromEveryValidLayoutKeepsTheRules) {
  std::vector<Markers> layoutEIN, layoutEFT;
  for (const Markers& m : allValidLayouts()) {
    if (m.playFrom == 1 && m.playTo == m.endBar) layoutEIN.push_back(m);
    // One layout for each E, F and T, without intro or ending: 1140 of them.
    if (m.introBars == 0 && m.endingBars == 0) layoutEFT.push_back(m);
  }
  std::vector<NamedOp> opsEIN, opsEFT;
  addSteps(opsEIN, "StepEndBar", StepEndBar);
  addSteps(opsEIN, "StepIntroBars", StepIntroBars);
  addSteps(opsEIN, "StepEndingBars", StepEndingBars);
  addRows(opsEIN, "SetEndAtRow", SetEndAtRow);
  addRows(opsEIN, "SetIntroThroughRow", SetIntroThroughRow);
  addRows(opsEIN, "SetEndingFromRow", SetEndingFromRow);
  opsEIN.push_back({"ClearIntro", ClearIntro});
  opsEIN.push_back({"ClearEnding", ClearEnding});
  addSteps(opsEFT, "StepPlayFrom", StepPlayFrom);
  addSteps(opsEFT, "StepPlayTo", StepPlayTo);
  addSteps(opsEFT, "StepChoruses", StepChoruses);
  addRows(opsEFT, "SetPlayFromRow", SetPlayFromRow);
  addRows(opsEFT, "SetPlayToRow", SetPlayToRow);
  // This setter is in both lists because it rewrites the play range as well as the intro and
  // ending, so it has to be tried from every F and T too.
  addRows(opsEFT, "SetEndAtRow", SetEndAtRow);
  expectRulesKept(layoutEIN, opsEIN);
  expectRulesKept(layoutEFT, opsEFT);
}

TEST(MarkerRules, ValidityMatchesTheLayoutRules) {
  EXPECT_TRUE(markersValid(kClearedMarkers));
  EXPECT_TRUE(markersValid({4, 0, 0, 1, 4, 1}));
  // 72 - 8 - 2 * 28 leaves 8 bars; an ending of 32 would leave none.
  EXPECT_TRUE(markersValid({72, 8, 28, 9, 72, 6}));
  // Some values sit on the right grid and fail through another rule. F -3 is a row start by
  // arithmetic and -4 is a multiple of 4, so a lower bound must catch them. F 9 with T 8 are both
  // on row edges but in the wrong order.
  const std::vector<std::pair<const char*, Markers>> invalid = {
      {"END past 72", {76, 0, 0, 1, 72, 3}},
      {"END off the grid", {70, 0, 0, 1, 68, 3}},
      {"END 0", {0, 0, 0, 1, 4, 3}},
      {"intro fills the song", {12, 12, 0, 1, 12, 3}},
      {"intro off the grid", {72, 2, 0, 1, 72, 3}},
      {"negative intro", {72, -4, 0, 1, 72, 3}},
      {"negative ending", {72, 0, -4, 1, 72, 3}},
      {"ending too long", {72, 0, 36, 1, 72, 3}},
      {"no body row", {72, 8, 30, 1, 72, 3}},
      {"from off a row", {72, 0, 0, 2, 72, 3}},
      {"from 0", {72, 0, 0, 0, 72, 3}},
      {"from -3", {72, 0, 0, -3, 72, 3}},
      {"to off a row", {72, 0, 0, 1, 71, 3}},
      {"to past END", {40, 0, 0, 1, 44, 3}},
      {"from after to", {72, 0, 0, 9, 8, 3}},
      {"choruses 0", {72, 0, 0, 1, 72, 0}},
      {"choruses 7", {72, 0, 0, 1, 72, 7}},
  };
  for (const auto& [name, m] : invalid) EXPECT_FALSE(markersValid(m)) << name;
}

struct RowCase {
  const char* name;
  RowOp op;
  Markers start;
  // Counted from 0: row r holds bars 4r + 1 to 4r + 4.
  int row;
  std::string_view refusal;  // empty: accepted
  // Equal to start when the edit is refused or the row lies outside the chart.
  Markers expected;
  bool shading;
};

TEST(RowSetters, TestInOrderAndRefuseWithTheirMessages) {
  // The order of the tests decides the message. Row 10 starts at bar 41, past both T and END at
  // 40, and gets the END message; row 12 (bar 49) with T 40 and END 72 gets the one about T. An
  // intro through row 12 is 52 bars and with N 8 leaves 72 - 52 - 16 = 4, just enough, while row
  // 13 leaves 0. An ending from row 11 with I 16 would be 28 bars and leave 72 - 16 - 56 = 0. Rows
  // -1 and 18 change nothing and carry no message.
  const std::vector<RowCase> cases = {
      {"END at the first row", SetEndAtRow, {72, 8, 8, 9, 40, 4}, 0, {}, {4, 0, 0, 1, 4, 4}, true},
      {"END at the last row",
       SetEndAtRow,
       {40, 8, 8, 9, 40, 4},
       17,
       {},
       {72, 0, 0, 1, 72, 4},
       true},
      {"from after END, T larger",
       SetPlayFromRow,
       {40, 0, 0, 1, 40, 3},
       10,
       kBeforeEndMessage,
       {40, 0, 0, 1, 40, 3},
       false},
      {"from between T and END",
       SetPlayFromRow,
       {72, 0, 0, 1, 40, 3},
       12,
       kBeforePlayToMessage,
       {72, 0, 0, 1, 40, 3},
       false},
      {"from in T's row",
       SetPlayFromRow,
       {72, 0, 0, 1, 40, 3},
       9,
       {},
       {72, 0, 0, 37, 40, 3},
       false},
      {"from, other end stays",
       SetPlayFromRow,
       {72, 4, 4, 13, 40, 3},
       0,
       {},
       {72, 4, 4, 1, 40, 3},
       false},
      {"to after END",
       SetPlayToRow,
       {40, 0, 0, 1, 40, 3},
       10,
       kBeforeEndMessage,
       {40, 0, 0, 1, 40, 3},
       false},
      {"to before F",
       SetPlayToRow,
       {72, 0, 0, 41, 72, 3},
       5,
       kAfterPlayFromMessage,
       {72, 0, 0, 41, 72, 3},
       false},
      {"to in F's row", SetPlayToRow, {72, 0, 0, 41, 72, 3}, 10, {}, {72, 0, 0, 41, 44, 3}, false},
      {"to in END's row", SetPlayToRow, {40, 0, 0, 1, 8, 3}, 9, {}, {40, 0, 0, 1, 40, 3}, false},
      {"intro through bar 52, N 8",
       SetIntroThroughRow,
       {72, 0, 8, 1, 72, 3},
       12,
       {},
       {72, 52, 8, 1, 72, 3},
       true},
      {"intro through bar 56, N 8",
       SetIntroThroughRow,
       {72, 0, 8, 1, 72, 3},
       13,
       kIntroRangeMessage,
       {72, 0, 8, 1, 72, 3},
       false},
      {"intro after END",
       SetIntroThroughRow,
       {20, 0, 0, 1, 20, 3},
       6,
       kIntroRangeMessage,
       {20, 0, 0, 1, 20, 3},
       false},
      {"ending from bar 49, I 16",
       SetEndingFromRow,
       {72, 16, 0, 1, 72, 3},
       12,
       {},
       {72, 16, 24, 1, 72, 3},
       true},
      {"ending from bar 45, I 16",
       SetEndingFromRow,
       {72, 16, 0, 1, 72, 3},
       11,
       kEndingRangeMessage,
       {72, 16, 0, 1, 72, 3},
       false},
      {"ending in END's row",
       SetEndingFromRow,
       {40, 0, 0, 1, 40, 3},
       9,
       {},
       {40, 0, 4, 1, 40, 3},
       true},
      {"ending from the row after END",
       SetEndingFromRow,
       {40, 0, 8, 1, 40, 3},
       10,
       kEndingRangeMessage,
       {40, 0, 8, 1, 40, 3},
       false},
      {"ending from the last row, END 40",
       SetEndingFromRow,
       {40, 0, 8, 1, 40, 3},
       17,
       kEndingRangeMessage,
       {40, 0, 8, 1, 40, 3},
       false},
      {"row past the chart",
       SetEndAtRow,
       {40, 0, 8, 1, 40, 3},
       18,
       {},
       {40, 0, 8, 1, 40, 3},
       false},
      {"negative row", SetPlayFromRow, {40, 0, 8, 5, 40, 3}, -1, {}, {40, 0, 8, 5, 40, 3}, false},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = songWithMarkers(c.start);
    const EditResult result = c.op(song, c.row);
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.shading, c.shading);
    EXPECT_EQ(markersOf(song.settings), c.expected);
  }
}

TEST(RowSetters, ClearIntroAndEndingTouchOnlyTheirMarker) {
  // Both the intro and the ending are set, so the first result shows that the ending of 12
  // survives until its own call.
  Song song = songWithMarkers({72, 8, 12, 5, 40, 2});
  EditResult r = ClearIntro(song);
  EXPECT_TRUE(r.accepted());
  EXPECT_TRUE(r.shading);
  EXPECT_EQ(markersOf(song.settings), (Markers{72, 0, 12, 5, 40, 2}));
  r = ClearEnding(song);
  EXPECT_TRUE(r.shading);
  EXPECT_EQ(markersOf(song.settings), (Markers{72, 0, 0, 5, 40, 2}));
}

Song busySong() {
  Song song = songWithMarkers({40, 8, 4, 9, 32, 5});
  song.settings.title = "Autumn";
  song.settings.instrument = 24;
  song.settings.pattern = 7;
  song.settings.tempoIndex = 12;
  song.settings.relative = true;
  song.settings.key = 9;
  song.settings.countMode = 1;
  song.filePath = "/songs/autumn.kov";
  // Roots run from 1 to 12, so every cell holds a chord and ClearSong has all 288 to empty.
  for (int i = 0; i < kCells; ++i) {
    song.chart.cells[static_cast<size_t>(i)] = harmony::ChordCell::fromBytes(
        {static_cast<uint8_t>(i % 12 + 1), 1, 2, 3, 1, 2, 1, static_cast<uint8_t>(i % 13)});
  }
  return song;
}

TEST(Clearing, ClearSongEmptiesRootsAndResetsMarkersOnly) {
  Song song = busySong();
  Song expected = song;
  // The other seven bytes of a cell keep their values; a root of 0 alone makes it empty.
  for (auto& cell : expected.chart.cells) cell.root = 0;
  // Choruses go from 5 back to 3 here, while ResetMarkers leaves them at 5.
  setMarkers(expected.settings, {72, 0, 0, 1, 72, 3});
  const EditResult result = ClearSong(song);
  EXPECT_TRUE(result.accepted());
  EXPECT_TRUE(result.shading);
  EXPECT_EQ(song, expected);
}

TEST(Clearing, ResetMarkersKeepsChorusesCountModeAndChart) {
  Song song = busySong();
  Song expected = song;
  setMarkers(expected.settings, {72, 0, 0, 1, 72, 5});
  EXPECT_TRUE(ResetMarkers(song).shading);
  EXPECT_EQ(song, expected);
}

TEST(CountMode, ToggleAndDigit) {
  Song song;
  EXPECT_EQ(countModeCaption(song.settings.countMode), "曲前");
  EXPECT_FALSE(ToggleCountMode(song).shading);
  EXPECT_EQ(song.settings.countMode, 1);
  EXPECT_EQ(countModeCaption(song.settings.countMode), "全体");
  ToggleCountMode(song);
  EXPECT_EQ(song.settings.countMode, 0);

  for (int digit = 0; digit <= 9; ++digit) {
    // Start from the opposite mode, so the setter has to write each time: digit 4 starts at 1 and
    // must give 0. Odd digits give 1, even ones 0.
    song.settings.countMode = static_cast<int16_t>(1 - digit % 2);
    SetCountModeFromDigit(song, digit);
    EXPECT_EQ(song.settings.countMode, digit % 2) << "digit " << digit;
  }
}

}  // namespace
}  // namespace kov::song
