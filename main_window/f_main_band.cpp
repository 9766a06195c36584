// The band: bass and drums beside the chords, kept with the song; the mutes
// are the session's.
#include <QKeySequence>

#include "main_window/band_panel.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/song_history.h"
#include "main_window/window_keys.h"

namespace kov::gui {

void FMain::bindBand() {
  bandPanel_ = new BandPanel(this);
  bandPanel_->show(song_.band);
  keys_->bind(QKeySequence(Qt::Key_F8), [this] { openBandPanel(); });
  connect(bandPanel_, &BandPanel::changed, this, [this](const song::SongBand& band) {
    song_.band = band;
    history_->record(tr("バンドの変更"));
    // A level takes effect at once, also while the band plays.
    performance_->refreshMix();
    updateCaption();
  });
  connect(
      bandPanel_, &BandPanel::mutesChanged, this,
      [this](const std::array<bool, playback::kParts>& muted) { performance_->setMutes(muted); });
}

void FMain::openBandPanel() {
  if (!bandPanel_->isVisible()) {
    // Below the main window's right edge, where it covers none of it.
    const QRect frame = frameGeometry();
    bandPanel_->adjustSize();
    bandPanel_->move(frame.right() + 8, frame.top() + frame.height() / 2);
  }
  bandPanel_->QWidget::show();
  bandPanel_->raise();
  bandPanel_->activateWindow();
}

}  // namespace kov::gui
