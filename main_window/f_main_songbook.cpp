// The songbook beside the window: a playlist or a folder of songs to load
// one after the other.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

#include "main_window/chart_import.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "main_window/songbook.h"
#include "main_window/songbook_window.h"
#include "main_window/window_keys.h"
#include "platform/catalogue.h"

namespace kov::gui {
namespace {

std::string shownText(const char* text) {
  return QCoreApplication::translate("F_main", text).toStdString();
}

std::string songbookFilter() {
  return shownText(QT_TRANSLATE_NOOP("F_main",
                                     "曲集(*.html *.htm *.txt *.cho *.chopro *.chordpro *.pro "
                                     "*.crd *.mma *.musicxml *.xml *.mxl)"));
}

}  // namespace

void FMain::bindSongbook() {
  songbookWindow_ = new SongbookWindow(this);
  connect(songbookWindow_, &SongbookWindow::loadWanted, this, &FMain::loadSongbookEntry);
  connect(songbookWindow_, &SongbookWindow::stepWanted, this, &FMain::stepSongbook);
  connect(songbookWindow_, &SongbookWindow::openWanted, this, [this] {
    const std::string path = services_.prompter->askOpenPath(
        shownText(QT_TRANSLATE_NOOP("F_main", "曲集を開く")), songbookFilter());
    if (!path.empty()) openSongbook(path);
  });
  connect(songbookWindow_, &SongbookWindow::folderWanted, this, [this] {
    const std::string path = services_.prompter->askFolderPath(
        shownText(QT_TRANSLATE_NOOP("F_main", "曲集にする .kov のフォルダ")));
    if (!path.empty()) openSongbook(path);
  });
  connect(songbookWindow_, &SongbookWindow::recentWanted, this,
          [this](const QString& path) { openSongbook(path.toStdString()); });
  songbookWindow_->showRecent(RecentSongbooks().paths());

  keys_->bind(QKeySequence(Qt::Key_F6), [this] {
    // Beside the main window, where it covers none of it.
    if (!songbookWindow_->isVisible()) {
      const QRect frame = frameGeometry();
      songbookWindow_->move(frame.left() - songbookWindow_->frameGeometry().width() - 8,
                            frame.top());
    }
    songbookWindow_->show();
    songbookWindow_->raise();
    songbookWindow_->activateWindow();
    songbookWindow_->filterBox()->setFocus(Qt::ShortcutFocusReason);
  });
  keys_->bind(QKeySequence(Qt::ALT | Qt::Key_PageUp), [this] { stepSongbook(-1); });
  keys_->bind(QKeySequence(Qt::ALT | Qt::Key_PageDown), [this] { stepSongbook(1); });
}

void FMain::openSongbook(const std::string& path) {
  std::string error;
  std::optional<Songbook> book = Songbook::open(path, error);
  if (!book) {
    services_.prompter->message(platform::fillIn(
        shownText(QT_TRANSLATE_NOOP("F_main", "曲集を開けませんでした: %1")), {error}));
    return;
  }
  songbook_ = std::make_unique<Songbook>(std::move(*book));
  songbookEntry_ = -1;
  RecentSongbooks().add(QString::fromStdString(path));
  songbookWindow_->showRecent(RecentSongbooks().paths());
  songbookWindow_->showBook(songbook_.get());
  if (!songbookWindow_->isVisible()) {
    const QRect frame = frameGeometry();
    songbookWindow_->move(std::max(0, frame.left() - songbookWindow_->frameGeometry().width() - 8),
                          frame.top());
  }
  songbookWindow_->show();
  songbookWindow_->raise();
}

void FMain::loadSongbookEntry(int entry) {
  // Nothing is read while a performance plays, as the read button is hidden.
  if (!songbook_ || performance_->playing()) return;
  if (!mayLeaveSong()) return;
  const SongbookSong s = songbook_->song(entry);
  if (!s.failure.empty()) {
    services_.prompter->message(platform::fillIn(
        shownText(QT_TRANSLATE_NOOP("F_main", "コード譜を読み込めませんでした: %1")), {s.failure}));
    return;
  }
  if (!s.songPath.empty()) {
    readSongFile(s.songPath);
  } else if (s.content) {
    applyChartSong(*s.content, s.savePath);
  }
  songbookEntry_ = entry;
  songbookWindow_->markLoaded(entry);
  // As a chart read by the read button says it: which band style the
  // pattern the chart's style chose plays, before what the fitting changed.
  std::string status = s.warnings;
  if (!s.style.empty()) {
    const std::string band = bandStyleLine(s.style, song_.settings.pattern, *services_.bank);
    status = status.empty() ? band : band + "\n" + status;
  }
  songbookWindow_->setStatus(QString::fromStdString(status));
}

void FMain::stepSongbook(int by) {
  if (!songbook_) return;
  const std::vector<int>& shown = songbook_->shown();
  if (shown.empty()) return;
  const auto at = std::find(shown.begin(), shown.end(), songbookEntry_);
  int row = 0;
  if (at != shown.end()) {
    row = static_cast<int>(at - shown.begin()) + by;
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
  } else if (by < 0) {
    row = static_cast<int>(shown.size()) - 1;
  }
  loadSongbookEntry(shown[static_cast<size_t>(row)]);
}

}  // namespace kov::gui
