#pragma once

#include <QString>
#include <QStringList>

namespace kov::gui {

// The songs last read or saved, newest first, kept in the user's config
// folder so that the next run offers them too. The list is read from there
// each time, so two windows open at once see each other's songs.
class RecentSongs {
 public:
  static constexpr int kKept = 10;

  QStringList paths() const;
  // Puts `path` first, without a second entry for it, and keeps the newest ten.
  void add(const QString& path);
  void remove(const QString& path);

 private:
  void store(const QStringList& paths);
};

}  // namespace kov::gui
