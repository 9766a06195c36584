#include "main_window/recent_songs.h"

#include <QFileInfo>
#include <QSettings>

namespace kov::gui {
namespace {

constexpr const char* kKey = "recentSongs";

// ~/.config/kov/kov.conf (or under $XDG_CONFIG_HOME).
QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kov"),
                   QStringLiteral("kov"));
}

QString absolute(const QString& path) {
  return QFileInfo(path).absoluteFilePath();
}

}  // namespace

QStringList RecentSongs::paths() const {
  QStringList paths = userSettings().value(QString::fromUtf8(kKey)).toStringList();
  paths.removeAll(QString());
  if (paths.size() > kKept) paths.resize(kKept);
  return paths;
}

void RecentSongs::add(const QString& path) {
  const QString entry = absolute(path);
  QStringList paths = this->paths();
  paths.removeAll(entry);
  paths.prepend(entry);
  if (paths.size() > kKept) paths.resize(kKept);
  store(paths);
}

void RecentSongs::remove(const QString& path) {
  QStringList paths = this->paths();
  paths.removeAll(absolute(path));
  store(paths);
}

void RecentSongs::store(const QStringList& paths) {
  QSettings settings = userSettings();
  settings.setValue(QString::fromUtf8(kKey), paths);
  settings.sync();
}

std::optional<harmony::InstrumentView> rememberedView() {
  const QString name = userSettings().value(QStringLiteral("view")).toString();
  if (name.isEmpty()) return std::nullopt;
  return harmony::instrumentViewNamed(name.toStdString());
}

void rememberView(harmony::InstrumentView view) {
  userSettings().setValue(QStringLiteral("view"),
                          QString::fromUtf8(harmony::instrumentViewName(view).data()));
}

}  // namespace kov::gui
