#include "gui_support/file_text.h"

#include <QList>
#include <string>

#include "platform/cp932.h"

namespace kov::gui {

QString charactersLostInFiles(const QString& text) {
  QString lost;
  for (const uint code : text.toUcs4()) {
    const auto c = static_cast<char32_t>(code);
    if (c == U'?') continue;
    const QString one = QString::fromUcs4(&c, 1);
    if (lost.contains(one)) continue;
    if (platform::utf8ToCp932(one.toStdString()) == "?") lost += one;
  }
  return lost;
}

}  // namespace kov::gui
