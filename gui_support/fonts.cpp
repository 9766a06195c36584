#include "gui_support/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace kov::gui {
namespace {

void substituteIfMissing(const QString& family, const QStringList& candidates) {
  const QStringList families = QFontDatabase::families();
  // Both windows call this; a second call must not list the fonts twice.
  if (families.contains(family) || !QFont::substitutes(family).isEmpty()) return;
  QStringList present;
  for (const QString& candidate : candidates) {
    if (families.contains(candidate)) present << candidate;
  }
  if (!present.isEmpty()) QFont::insertSubstitutions(family, present);
}

QFont face(const char* family, double points, bool bold) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

void installJapaneseFontSubstitutes() {
  substituteIfMissing(QString::fromUtf8(kGothic),
                      {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP",
                       "TakaoGothic", "VL Gothic"});
  substituteIfMissing(QString::fromUtf8(kPGothic), {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP",
                                                    "TakaoPGothic", "VL PGothic", "IPAGothic"});
}

QFont gothicFont(double points, bool bold) {
  return face(kGothic, points, bold);
}
QFont pGothicFont(double points, bool bold) {
  return face(kPGothic, points, bold);
}

}  // namespace kov::gui
