#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "patterns/pattern_bank.h"

namespace kov::gui {

// Grid geometry in pixels of the editor's client area.
inline constexpr int kGridLeft = 8;
inline constexpr int kStepPixels = 8;
inline constexpr int kCellTop = 232;
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 55;
inline constexpr int kBaseLine = 287;  // note boxes stand on this line

inline constexpr int kNewNoteHeight = 55;  // as loud as a note can be drawn
inline constexpr int kLowestHeight = 15;
inline constexpr int kLongestNote = 48;  // one bar

using StepValues = std::array<uint8_t, patterns::kSteps>;

// The grid as notes rather than step values; turned into step values only
// for registering and previewing.
struct EditorPattern {
  std::array<bool, patterns::kSteps> noteStart{};
  std::array<uint8_t, patterns::kSteps> heights{};
  std::array<uint8_t, patterns::kSteps> lengths{};
  std::array<bool, patterns::kSteps> covered{};
  bool wrapsAround = false;
  int wrapStart = 0;  // meaningful only while wrapsAround
  std::optional<int> selectedStep;
};

enum class EditMode { Length, Height };

// The on-screen box of step i: the bar of the note beginning there, or the
// tail of the wrapping note at step 0. The wheel edits work on the box's
// height, as the note's loudness is what the user sees.
struct NoteBox {
  bool visible = false;
  int left = 0;
  int top = kCellTop;
  int width = kCellWidth;
  int height = kCellHeight;
  bool selected = false;  // drawn in the selected colour
  friend bool operator==(const NoteBox&, const NoteBox&) = default;
};

// The editor's grid without a window: the EditorPattern, the 96 boxes that
// show it and the wheel's edit mode. The window mirrors the boxes.
class NoteGrid {
 public:
  NoteGrid();

  const EditorPattern& pattern() const { return pattern_; }
  const NoteBox& box(int step) const { return boxes_.at(static_cast<size_t>(step)); }
  EditMode editMode() const { return editMode_; }

  // Every step empty, no wrapping note, nothing selected. The edit mode stays.
  void clear();

  // Click on the step cell: a new one-step note at full height, selected.
  // Nothing when the step already belongs to a note. True when it made one.
  bool createNote(int step);
  // Left press on a box: selects its note, or switches the edit mode when it
  // is selected already. The tail stands for the wrapping note.
  void pressNote(int step);
  // Double-click on a box: the whole note goes, tail included.
  void deleteNote(int step);

  void LengthenNote();
  void ShortenNote();
  void RaiseNote();
  void LowerNote();

  // One wheel turn away from the user (plus) or towards the user (minus):
  // one edit of the selected note by the edit mode; nothing without one.
  void wheelPlus();
  void wheelMinus();

  // Rebuilds the grid from a slot's step values; a hold at step 0 of a
  // wrapping slot belongs to the last note. Strike values come back halved.
  void readSlot(const patterns::BackingPattern& slot);

  StepValues BuildStepValues() const;

 private:
  void resetStep(int step);
  void resetBox(int step);
  void paintNote(int step, bool selected);
  bool isWrappingNote(int step) const;
  // The selected note's first step, with the tail resolved to its note.
  int resolveSelected();

  EditorPattern pattern_;
  std::array<NoteBox, patterns::kSteps> boxes_{};
  EditMode editMode_ = EditMode::Length;
};

}  // namespace kov::gui
