#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <optional>
#include <string>

#include "gui_support/qt_tick_driver.h"
#include "pattern_editor/editor_controls.h"
#include "pattern_editor/note_grid.h"
#include "pattern_editor/preview_player.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "platform/list_box.h"
#include "platform/prompter.h"
#include "playback/midi/midi_out_port.h"

class QWindow;

namespace kov::gui {

// The pattern editor: the 40 slots of the bank, a grid of 96 steps in which
// notes are drawn and shaped with the mouse and the wheel, the pattern's
// settings and a preview. Open it modally (exec()), a fresh one each time;
// it writes into the bank only when the user registers or deletes, and then
// saves the bank and refills the pattern list.
class F_make_rhythm final : public QDialog, private PreviewMarkers {
  Q_OBJECT

 public:
  F_make_rhythm(patterns::PatternBank& bank, midi::MidiOutPort& port,
                platform::ListBox& patternList, platform::Prompter& prompter,
                platform::Clock& clock, QWidget* parent = nullptr);
  ~F_make_rhythm() override;

  // The bank file that registration and deletion write; by default the
  // working folder's rhythmp.
  void setBankPath(std::string path) { bankPath_ = std::move(path); }

  // One wheel turn on the window: an edit of the selected note.
  void vbWheelPlus();
  void vbWheelMinus();

  // The operations behind the controls.
  void selectSlot(int slot);
  void ReadSlotIntoEditor();
  void registerPattern();
  void deletePattern();
  void ClearEditorPattern();
  void StartPreview();
  void StopPreview();
  void LockEditorControls();
  void UnlockEditorControls();

  const NoteGrid& grid() const { return grid_; }
  const PreviewPlayer& preview() const { return preview_; }
  QtTickDriver& previewDriver() { return previewDriver_; }
  std::optional<int> targetSlot() const { return targetSlot_; }
  bool hasUnsavedWork() const { return work() != kept_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void connectControls();
  // What a registration would write, with the name: told apart from what the
  // editor last read, registered or cleared, it is work not yet kept.
  struct Work {
    StepValues steps{};
    bool wrapsAround = false;
    bool halfBeatAhead = false;
    int count = 0;
    std::string name;
    friend bool operator==(const Work&, const Work&) = default;
  };
  Work work() const;
  void markKept() { kept_ = work(); }
  // Before unsaved work would be lost: register it, discard it or stay.
  bool mayClose();
  void installWheelHook();
  void removeWheelHook();

  // Brings the note boxes and the mode label in line with the grid.
  void showGrid();
  void highlightSlot(int slot);
  void applySlotRule();
  void saveBank();
  void stepTempo(Qt::MouseButton button);
  void stepCount(Qt::MouseButton button);
  void setEditorControlsEnabled(bool enabled);
  // The count and its label.
  void showCount(int count);

  void showMarker(int step) override;
  void hideMarker(int step) override;

  patterns::PatternBank& bank_;
  midi::MidiOutPort& port_;
  platform::ListBox& patternList_;
  platform::Prompter& prompter_;
  platform::Clock& clock_;
  std::string bankPath_;

  NoteGrid grid_;
  PreviewPlayer preview_;
  QtTickDriver previewDriver_;
  std::optional<int> targetSlot_;
  // The preview's settings as the labels show them, and whether it plays.
  int tempo_ = 100;
  int count_ = 4;
  bool previewing_ = false;
  QPointer<QWindow> hookedWindow_;
  Work kept_;

  EditorControls controls_;
};

}  // namespace kov::gui
