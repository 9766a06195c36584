// Undo and redo in the main window: which operations record a step, and how
// a step's snapshot is shown again.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui_support/qt_list_box.h"
#include "main_window/band_panel.h"
#include "main_window/bar_menu.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/entry_panel.h"
#include "main_window/f_main.h"
#include "main_window/marker_panel.h"
#include "main_window/settings_panel.h"
#include "main_window/song_history.h"
#include "song/song_file.h"

namespace kov::gui {

void FMain::bindHistory() {
  history_ = new SongHistory(
      song_, [this](const song::Song& snapshot) { restoreSong(snapshot); }, this);
}

void FMain::songChanged(const QString& edit, SongHistory::Join join) {
  // Selections made while the window is being built are no edits.
  if (history_ != nullptr) history_->record(edit, join);
}

void FMain::restoreSong(const song::Song& snapshot) {
  const song::SongSettings& s = snapshot.settings;
  // Through the controls, as a read applies its values: the relative flag
  // relists the pitch lists, the instrument reaches the player.
  entry_->relativeBox()->setChecked(s.relative);
  entry_->keyList()->selectRow(s.key);
  settings_->instrumentList()->selectRow(s.instrument);
  settings_->tempoList()->selectRow(s.tempoIndex);
  QtListBox& patterns = settings_->patternListBox();
  const int patternRow = song::patternRowForSlot(platform::rowDataOf(patterns), s.pattern);
  if (patternRow >= 0) patterns.select(patternRow);
  const bool patternListed = patternRow >= 0 && patterns.rowData(patternRow) == s.pattern;
  if (settings_->title() != s.title) settings_->showTitle(s.title);

  const int16_t shownPattern = song_.settings.pattern;
  song_ = snapshot;
  // A slot the pattern editor has since deleted is not listed: the song
  // plays the row the list shows.
  if (!patternListed) song_.settings.pattern = shownPattern;
  settings_->showFileName(song_.filePath);
  markers_->showMarkers(song_.settings);
  bandPanel_->show(song_.band);
  RecomputeBarShading();
}

}  // namespace kov::gui
