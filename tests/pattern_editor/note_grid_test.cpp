#include "pattern_editor/note_grid.h"

#include <gtest/gtest.h>

namespace kov::gui {
namespace {

using patterns::kHold;
using patterns::kRest;

// A grid with one note at `start` made the way a user makes it: a click on
// the cell, then one wheel notch per extra step in length mode.
void drawNote(NoteGrid& grid, int start, int length) {
  ASSERT_TRUE(grid.createNote(start));
  for (int i = 1; i < length; ++i) grid.LengthenNote();
  ASSERT_EQ(grid.pattern().lengths[start], length);
}

StepValues allRests() {
  StepValues values;
  values.fill(kRest);
  return values;
}

TEST(NoteGrid, AnUntouchedGridIsAllRests) {
  NoteGrid grid;
  EXPECT_EQ(grid.BuildStepValues(), allRests());
  for (int i = 0; i < 96; ++i) {
    const NoteBox& box = grid.box(i);
    EXPECT_FALSE(box.visible);
    EXPECT_EQ(box.left, 8 + 8 * i);
    EXPECT_EQ(box.top, 232);
    EXPECT_EQ(box.width, 9);
    EXPECT_EQ(box.height, 55);
  }
}

TEST(NoteGrid, ANewNoteIsOneStepAtFullHeightAndRegistersAs110) {
  NoteGrid grid;
  ASSERT_TRUE(grid.createNote(10));
  const NoteBox& box = grid.box(10);
  EXPECT_TRUE(box.visible);
  EXPECT_TRUE(box.selected);
  EXPECT_EQ(box.left, 88);
  EXPECT_EQ(box.width, 9);
  EXPECT_EQ(box.height, 55);
  EXPECT_EQ(box.top, 287 - 55);
  EXPECT_EQ(grid.pattern().selectedStep, 10);

  StepValues expected = allRests();
  expected[10] = 110;
  EXPECT_EQ(grid.BuildStepValues(), expected);
}

TEST(NoteGrid, ANewNoteDeselectsTheOneBefore) {
  NoteGrid grid;
  drawNote(grid, 90, 8);  // wraps: its tail is box 0
  ASSERT_TRUE(grid.box(0).selected);
  ASSERT_TRUE(grid.createNote(40));
  EXPECT_FALSE(grid.box(90).selected);
  EXPECT_FALSE(grid.box(0).selected);
  EXPECT_TRUE(grid.box(40).selected);
}

TEST(NoteGrid, CellsInsideANoteOrUnderTheTailMakeNothing) {
  NoteGrid grid;
  drawNote(grid, 20, 4);
  drawNote(grid, 90, 8);  // covers 90..95 and 0..1
  const StepValues before = grid.BuildStepValues();
  for (int step : {21, 23, 20, 90, 95, 0, 1}) {
    EXPECT_FALSE(grid.createNote(step)) << "step " << step;
  }
  EXPECT_EQ(grid.BuildStepValues(), before);
  EXPECT_EQ(grid.pattern().selectedStep, 90);
  EXPECT_TRUE(grid.createNote(2));
}

TEST(NoteGrid, LengtheningAtStep90WrapsAndShorteningUnwraps) {
  NoteGrid grid;
  drawNote(grid, 90, 6);
  EXPECT_FALSE(grid.pattern().wrapsAround);
  EXPECT_EQ(grid.box(90).width, 49);

  grid.LengthenNote();
  const EditorPattern& p = grid.pattern();
  EXPECT_EQ(p.lengths[90], 7);
  EXPECT_TRUE(p.wrapsAround);
  EXPECT_EQ(p.wrapStart, 90);
  EXPECT_TRUE(p.covered[0]);
  EXPECT_EQ(grid.box(90).width, 8 * 6 + 1);
  const NoteBox& tail = grid.box(0);
  EXPECT_TRUE(tail.visible);
  EXPECT_TRUE(tail.selected);
  EXPECT_EQ(tail.left, 8);
  EXPECT_EQ(tail.width, 9);
  EXPECT_EQ(tail.height, 55);
  EXPECT_EQ(tail.top, 232);

  StepValues values = grid.BuildStepValues();
  EXPECT_EQ(values[0], kHold);
  EXPECT_EQ(values[1], kRest);
  EXPECT_EQ(values[90], 110);
  for (int i = 91; i < 96; ++i) EXPECT_EQ(values[i], kHold) << i;

  grid.LengthenNote();
  EXPECT_EQ(grid.box(0).width, 17);
  grid.ShortenNote();
  EXPECT_EQ(grid.box(0).width, 9);

  grid.ShortenNote();
  EXPECT_EQ(p.lengths[90], 6);
  EXPECT_FALSE(p.wrapsAround);
  EXPECT_FALSE(p.covered[0]);
  EXPECT_FALSE(grid.box(0).visible);
  EXPECT_EQ(grid.box(0).height, 55);
  EXPECT_EQ(grid.box(0).top, 232);
  EXPECT_FALSE(grid.box(0).selected);
  EXPECT_EQ(grid.BuildStepValues()[0], kRest);
  // The freed step 0 takes a note again.
  EXPECT_TRUE(grid.createNote(0));
}

TEST(NoteGrid, ANoteGrowsNoLongerThanABarNorIntoAnotherNote) {
  NoteGrid grid;
  ASSERT_TRUE(grid.createNote(0));
  for (int i = 0; i < 60; ++i) grid.LengthenNote();
  EXPECT_EQ(grid.pattern().lengths[0], 48);
  EXPECT_FALSE(grid.pattern().covered[48]);
  EXPECT_EQ(grid.box(0).width, 8 * 48 + 1);

  NoteGrid two;
  ASSERT_TRUE(two.createNote(14));
  drawNote(two, 10, 1);
  for (int i = 0; i < 10; ++i) two.LengthenNote();
  EXPECT_EQ(two.pattern().lengths[10], 4);

  // A wrapping note's tail stops at the first note of the pattern.
  NoteGrid wrap;
  ASSERT_TRUE(wrap.createNote(4));
  drawNote(wrap, 60, 30);
  for (int i = 0; i < 20; ++i) wrap.LengthenNote();
  EXPECT_EQ(wrap.pattern().lengths[60], 40);  // 60..95 and 0..3
  EXPECT_EQ(wrap.box(0).width, 8 * 4 + 1);
}

TEST(NoteGrid, ANoteLongerThanABarFromTheFileIsNotLengthened) {
  patterns::BackingPattern slot;
  slot.steps.fill(patterns::kHold);
  slot.steps[0] = 100;
  slot.steps[60] = patterns::kRest;
  NoteGrid grid;
  grid.readSlot(slot);
  ASSERT_EQ(grid.pattern().lengths[0], 60);
  grid.pressNote(0);
  grid.LengthenNote();
  EXPECT_EQ(grid.pattern().lengths[0], 60);
  EXPECT_FALSE(grid.pattern().covered[60]);
  grid.ShortenNote();
  EXPECT_EQ(grid.pattern().lengths[0], 59);
  EXPECT_EQ(grid.box(0).width, 8 * 59 + 1);
}

TEST(NoteGrid, ShorteningStopsAtOneStep) {
  NoteGrid grid;
  drawNote(grid, 30, 3);
  for (int i = 0; i < 5; ++i) grid.ShortenNote();
  EXPECT_EQ(grid.pattern().lengths[30], 1);
  EXPECT_TRUE(grid.pattern().covered[30]);
  EXPECT_FALSE(grid.pattern().covered[31]);
  EXPECT_EQ(grid.box(30).width, 9);
}

TEST(NoteGrid, TwentyNotchesDownTakeANewNoteFrom55To15) {
  NoteGrid grid;
  ASSERT_TRUE(grid.createNote(5));
  grid.pressNote(5);  // pressing the selected note switches to height
  ASSERT_EQ(grid.editMode(), EditMode::Height);

  grid.wheelPlus();  // already as tall as a drawn note gets
  EXPECT_EQ(grid.box(5).height, 55);

  for (int i = 0; i < 20; ++i) grid.wheelMinus();
  EXPECT_EQ(grid.pattern().heights[5], 15);
  EXPECT_EQ(grid.box(5).height, 15);
  EXPECT_EQ(grid.box(5).top, 287 - 15);
  EXPECT_EQ(grid.BuildStepValues()[5], 30);

  grid.wheelMinus();
  EXPECT_EQ(grid.box(5).height, 15);
  for (int i = 0; i < 20; ++i) grid.wheelPlus();
  EXPECT_EQ(grid.BuildStepValues()[5], 110);
}

TEST(NoteGrid, HeightEditsOfTheWrappingNoteMoveItsTail) {
  NoteGrid grid;
  drawNote(grid, 88, 12);
  grid.pressNote(0);  // the tail stands for its note, already selected
  ASSERT_EQ(grid.editMode(), EditMode::Height);
  for (int i = 0; i < 3; ++i) grid.wheelMinus();
  EXPECT_EQ(grid.box(88).height, 49);
  EXPECT_EQ(grid.box(0).height, 49);
  EXPECT_EQ(grid.box(0).top, 287 - 49);
  EXPECT_EQ(grid.BuildStepValues()[88], 98);
}

TEST(NoteGrid, TheWheelWithoutASelectedNoteDoesNothing) {
  for (bool heightMode : {false, true}) {
    NoteGrid grid;
    drawNote(grid, 10, 2);
    if (heightMode) grid.pressNote(10);
    grid.deleteNote(10);
    ASSERT_TRUE(grid.createNote(20));
    grid.deleteNote(20);
    ASSERT_FALSE(grid.pattern().selectedStep);
    const StepValues before = grid.BuildStepValues();
    grid.wheelPlus();
    grid.wheelMinus();
    EXPECT_EQ(grid.BuildStepValues(), before);
    EXPECT_EQ(grid.editMode(), heightMode ? EditMode::Height : EditMode::Length);
  }
}

TEST(NoteGrid, PressesSelectAndSwitchTheModeOnlyOnTheSelectedNote) {
  NoteGrid grid;
  ASSERT_TRUE(grid.createNote(10));
  ASSERT_TRUE(grid.createNote(20));

  grid.pressNote(10);
  EXPECT_EQ(grid.pattern().selectedStep, 10);
  EXPECT_EQ(grid.editMode(), EditMode::Length);
  EXPECT_TRUE(grid.box(10).selected);
  EXPECT_FALSE(grid.box(20).selected);

  grid.pressNote(10);
  EXPECT_EQ(grid.editMode(), EditMode::Height);
  grid.pressNote(20);
  EXPECT_EQ(grid.pattern().selectedStep, 20);
  EXPECT_EQ(grid.editMode(), EditMode::Height);

  grid.deleteNote(20);
  EXPECT_EQ(grid.editMode(), EditMode::Height);
  grid.pressNote(10);
  grid.pressNote(10);
  EXPECT_EQ(grid.editMode(), EditMode::Length);
}

TEST(NoteGrid, DeletingThroughTheTailRemovesTheWholeNote) {
  NoteGrid grid;
  drawNote(grid, 40, 2);
  drawNote(grid, 90, 9);
  grid.pressNote(0);
  EXPECT_EQ(grid.pattern().selectedStep, 90);
  grid.deleteNote(0);

  const EditorPattern& p = grid.pattern();
  EXPECT_FALSE(p.wrapsAround);
  EXPECT_FALSE(p.selectedStep);
  EXPECT_FALSE(p.noteStart[90]);
  EXPECT_EQ(p.lengths[90], 1);
  for (int step : {90, 95, 0, 2}) EXPECT_FALSE(p.covered[step]) << step;
  EXPECT_FALSE(grid.box(0).visible);
  EXPECT_FALSE(grid.box(90).visible);
  EXPECT_EQ(grid.box(90).width, 9);

  StepValues expected = allRests();
  expected[40] = 110;
  expected[41] = kHold;
  EXPECT_EQ(grid.BuildStepValues(), expected);
}

patterns::BackingPattern slotWith(std::initializer_list<std::pair<int, uint8_t>> steps) {
  patterns::BackingPattern slot;
  slot.name = "x";
  slot.count = 4;
  slot.steps.fill(kRest);
  for (auto [step, value] : steps) slot.steps[static_cast<size_t>(step)] = value;
  return slot;
}

TEST(NoteGrid, ReadingHalvesStrikeValuesSoOddOnesComeBackOneLower) {
  struct Case {
    uint8_t stored;
    int height;
    uint8_t registered;
  };
  for (Case c : {Case{111, 55, 110}, Case{31, 15, 30}, Case{127, 63, 126}, Case{2, 1, 2},
                 Case{110, 55, 110}, Case{113, 56, 112}}) {
    NoteGrid grid;
    grid.readSlot(slotWith({{5, c.stored}, {6, kHold}, {7, kHold}}));
    EXPECT_EQ(grid.pattern().heights[5], c.height) << int(c.stored);
    EXPECT_EQ(grid.box(5).height, c.height);
    EXPECT_EQ(grid.box(5).top, 287 - c.height);
    EXPECT_EQ(grid.pattern().lengths[5], 3);
    EXPECT_EQ(grid.box(5).width, 25);
    const StepValues values = grid.BuildStepValues();
    EXPECT_EQ(values[5], c.registered) << int(c.stored);
    EXPECT_EQ(values[6], kHold);
    EXPECT_EQ(values[8], kRest);
  }
}

TEST(NoteGrid, ANoteReadFromASlotMayGrowTo56) {
  NoteGrid grid;
  grid.readSlot(slotWith({{0, 108}}));
  grid.pressNote(0);
  grid.pressNote(0);
  ASSERT_EQ(grid.editMode(), EditMode::Height);
  grid.wheelPlus();
  grid.wheelPlus();
  EXPECT_EQ(grid.box(0).height, 56);
  EXPECT_EQ(grid.BuildStepValues()[0], 112);
}

TEST(NoteGrid, AWrappingSlotReadsBackWithItsNoteAndTail) {
  NoteGrid drawn;
  drawNote(drawn, 10, 3);
  drawNote(drawn, 90, 10);  // tail of four steps
  drawn.pressNote(90);
  for (int i = 0; i < 3; ++i) drawn.wheelMinus();
  ASSERT_EQ(drawn.box(0).height, 49);

  patterns::BackingPattern slot;
  slot.name = "wrap";
  slot.steps = drawn.BuildStepValues();
  slot.wrapsAround = drawn.pattern().wrapsAround;
  ASSERT_TRUE(slot.wrapsAround);
  ASSERT_EQ(slot.steps[0], kHold);

  NoteGrid read;
  read.readSlot(slot);
  const EditorPattern& p = read.pattern();
  EXPECT_TRUE(p.wrapsAround);
  EXPECT_EQ(p.wrapStart, 90);
  EXPECT_EQ(p.lengths[90], 10);
  EXPECT_FALSE(p.noteStart[0]);
  EXPECT_EQ(p.lengths[0], 1);
  EXPECT_FALSE(p.selectedStep);
  EXPECT_EQ(read.box(0).width, 33);
  EXPECT_EQ(read.box(0).height, 49);
  EXPECT_EQ(read.box(0).top, 287 - 49);
  EXPECT_EQ(read.box(90).width, 49);
  for (int i = 0; i < 96; ++i) {
    NoteBox expected = drawn.box(i);
    expected.selected = false;
    EXPECT_EQ(read.box(i), expected) << "box " << i;
  }
  EXPECT_EQ(read.BuildStepValues(), slot.steps);

  // The tail still stands for its note.
  read.pressNote(0);
  EXPECT_EQ(p.selectedStep, 90);
  EXPECT_TRUE(read.box(0).selected);
  read.deleteNote(0);
  EXPECT_FALSE(p.wrapsAround);
  EXPECT_FALSE(read.box(0).visible);
}

TEST(NoteGrid, ReadingLeavesTheEditModeAndClearsTheSelection) {
  NoteGrid grid;
  ASSERT_TRUE(grid.createNote(3));
  grid.pressNote(3);
  grid.readSlot(slotWith({{0, 110}, {48, 60}}));
  EXPECT_EQ(grid.editMode(), EditMode::Height);
  EXPECT_FALSE(grid.pattern().selectedStep);
  EXPECT_FALSE(grid.box(0).selected);
  EXPECT_FALSE(grid.pattern().covered[3]);
  EXPECT_FALSE(grid.box(3).visible);
  EXPECT_TRUE(grid.box(48).visible);
}

}  // namespace
}  // namespace kov::gui
