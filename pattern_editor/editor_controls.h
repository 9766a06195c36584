#pragma once

#include <QColor>
#include <array>

#include "gui_support/click_label.h"
#include "patterns/pattern_bank.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kov::gui {

inline constexpr const char* kLengthMode = "←→";
inline constexpr const char* kHeightMode = "↑↓";
inline constexpr const char* kIdleCaption = "▼";
inline constexpr const char* kPlayingCaption = "■";

// Every control of the pattern editor, each named as the window's control
// it stands for: the 40 slot pairs, the grid of 96 cells with their note
// boxes and position marks, and the row of settings and buttons.
struct EditorControls {
  std::array<ClickLabel*, patterns::kSlots> slotNumbers{};
  std::array<ClickLabel*, patterns::kSlots> slotNames{};
  std::array<ClickLabel*, patterns::kSteps> cells{};
  std::array<ClickLabel*, patterns::kSteps> boxes{};
  std::array<QLabel*, patterns::kSteps> markers{};
  QLabel* readNo = nullptr;
  QLineEdit* name = nullptr;
  QPushButton* read = nullptr;
  QPushButton* reg = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* reset = nullptr;
  ClickLabel* tempoLabel = nullptr;
  ClickLabel* countLabel = nullptr;
  QCheckBox* halfBeat = nullptr;
  QPushButton* play = nullptr;
  QPushButton* close = nullptr;
  QLabel* setInfo = nullptr;
};

// Places the editor's controls on `form` at their fixed places, with the
// tempo and count labels showing `tempo` and `count`; the read, register
// and delete buttons start greyed and the note boxes and marks hidden.
EditorControls placeEditorControls(QWidget& form, int tempo, int count);

// The background of a note box.
QColor noteColour(bool selected);

}  // namespace kov::gui
