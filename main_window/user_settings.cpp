#include "main_window/user_settings.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include "platform/text_file.h"

namespace kov::gui {

QString userSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/kov/kov.conf");
}

QString userSettingsProblem() {
  const QString path = userSettingsPath();
  // Looked at before Qt opens it: QSettings reads the file whole and blocks
  // on a FIFO.
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) {
    return QCoreApplication::translate(
               "UserSettings",
               "設定ファイル %1 は通常のファイルではないので読みません: 既定の設定で続けます")
        .arg(path);
  }
  if (static_cast<unsigned long long>(info.st_size) > platform::kMaxInputBytes) {
    return QCoreApplication::translate(
               "UserSettings",
               "設定ファイル %1 は%2 MiBより大きいので読みません: 既定の設定で続けます")
        .arg(path)
        .arg(platform::kMaxInputBytes >> 20);
  }
  return {};
}

std::unique_ptr<QSettings> openUserSettings() {
  if (!userSettingsProblem().isEmpty()) return nullptr;
  return std::make_unique<QSettings>(userSettingsPath(), QSettings::IniFormat);
}

}  // namespace kov::gui
