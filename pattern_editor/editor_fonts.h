#pragma once

#include <QFont>

namespace kov::gui {

// Maps the two Japanese faces the editor is drawn in to the IPA fonts where
// the system lacks them; without this fontconfig hands out a Latin face and
// the captions come out as boxes. Safe to call more than once.
void installEditorFontSubstitutes();

// "ＭＳ ゴシック" at a size in points at 96 dpi. The window's geometry is in
// fixed pixels, so the size is set in pixels and does not follow the screen.
QFont editorGothic(double points);

}  // namespace kov::gui
