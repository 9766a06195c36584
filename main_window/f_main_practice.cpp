// The practice: its settings, the loop of chosen bars and their keys.
#include "harmony/note_names.h"
#include "main_window/cell_cursor.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/practice.h"
#include "main_window/practice_bars.h"
#include "main_window/window_keys.h"

namespace kov::gui {

void FMain::bindPractice() {
  practice_ = new Practice(*this, *chart_, *cursor_, *services_.clock);
  connect(&practice_->bars(), &PracticeBars::pageWanted, this, &FMain::ShowPage);
  keys_->bind(QKeySequence(Qt::Key_F7), [this] { practice_->openPanel(); });
  const auto unlocked = [this] { return chart_->cell(0)->isEnabled(); };
  keys_->bind(QKeySequence(Qt::CTRL | Qt::Key_L), [this, unlocked] {
    if (unlocked()) practice_->loopChosenBars();
  });
  keys_->bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [this, unlocked] {
    if (unlocked()) practice_->clearLoop();
  });
}

void FMain::showPlayedKey(int semitones) {
  const playback::Transport& played = performance_->transport();
  QString name;
  if (song_.settings.relative) {
    harmony::Notation letters = notation();
    letters.relative = false;
    name = QString::fromStdString(harmony::PitchName(played.playedSong().settings.key, letters));
  }
  practice_->showPlayedKey(semitones, name);
  redrawCurrentPage();
}

}  // namespace kov::gui
