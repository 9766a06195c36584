#include "pattern_editor/editor_fonts.h"

#include <cmath>

namespace kov::gui {

void installEditorFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

QFont editorGothic(double points) {
  QFont font(QStringLiteral("ＭＳ ゴシック"));
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace kov::gui
