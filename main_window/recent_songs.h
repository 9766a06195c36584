#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "harmony/note_names.h"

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

// The transposed view last chosen in the window, kept beside the recent
// songs so that the next run starts in it.
std::optional<harmony::InstrumentView> rememberedView();
void rememberView(harmony::InstrumentView view);

}  // namespace kov::gui
