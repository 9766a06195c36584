// The songs last read or saved, offered by a context menu on the read button.
#include <QFile>
#include <QMenu>
#include <QPushButton>

#include "main_window/f_main.h"
#include "main_window/recent_songs.h"
#include "main_window/settings_panel.h"

namespace kov::gui {

void FMain::bindRecentSongs() {
  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(QStringLiteral("mnrecent"));
  QPushButton* read = settings_->readButton();
  read->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(read, &QPushButton::customContextMenuRequested, this, [this, read](const QPoint& at) {
    recentMenu_->clear();
    const QStringList paths = RecentSongs().paths();
    if (paths.isEmpty()) recentMenu_->addAction(tr("最近の曲はありません"))->setEnabled(false);
    for (int i = 0; i < paths.size(); ++i) {
      const QString path = paths[i];
      QAction* action = recentMenu_->addAction(path);
      action->setObjectName(QStringLiteral("mnrecent_%1").arg(i));
      connect(action, &QAction::triggered, this, [this, path] { readRecentSong(path); });
    }
    recentMenu_->popup(read->mapToGlobal(at));
  });
}

void FMain::rememberSong(const std::string& path) {
  RecentSongs().add(QString::fromStdString(path));
}

void FMain::readRecentSong(const QString& path) {
  if (!mayLeaveSong()) return;
  // A song moved or deleted since is taken off the list once, with a word
  // why, rather than failing again every time it is chosen.
  if (!QFile::exists(path)) {
    RecentSongs().remove(path);
    services_.prompter->message(
        tr("%1 が見つかりません。最近の曲から外しました").arg(path).toStdString());
    return;
  }
  readSongFile(path.toStdString());
}

}  // namespace kov::gui
