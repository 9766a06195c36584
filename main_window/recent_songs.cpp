#include "main_window/recent_songs.h"

#include <QFileInfo>
#include <QSettings>
#include <memory>

#include "main_window/user_settings.h"

namespace kov::gui {
namespace {

constexpr const char* kKey = "recentSongs";

// A settings file that cannot be used gives nothing and takes nothing.
QVariant setting(const QString& key) {
  const std::unique_ptr<QSettings> settings = openUserSettings();
  return settings ? settings->value(key) : QVariant();
}

void keep(const QString& key, const QVariant& value) {
  const std::unique_ptr<QSettings> settings = openUserSettings();
  if (!settings) return;
  settings->setValue(key, value);
  settings->sync();
}

QString absolute(const QString& path) {
  return QFileInfo(path).absoluteFilePath();
}

}  // namespace

QStringList RecentSongs::paths() const {
  QStringList paths = setting(QString::fromUtf8(kKey)).toStringList();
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
  keep(QString::fromUtf8(kKey), paths);
}

std::optional<harmony::InstrumentView> rememberedView() {
  const QString name = setting(QStringLiteral("view")).toString();
  if (name.isEmpty()) return std::nullopt;
  return harmony::instrumentViewNamed(name.toStdString());
}

void rememberView(harmony::InstrumentView view) {
  keep(QStringLiteral("view"), QString::fromUtf8(harmony::instrumentViewName(view).data()));
}

}  // namespace kov::gui
