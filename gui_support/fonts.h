#pragma once

#include <QFont>

namespace kov::gui {

// The two Japanese faces the windows are drawn in.
inline constexpr const char* kGothic = "ＭＳ ゴシック";
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";

// Where the system lacks the two faces, maps them to the nearest Japanese
// fonts it has (IPA Gothic first). fontconfig would otherwise hand out a Latin
// font for the names and draw the Japanese captions as boxes. Call after the
// QApplication exists; calling again changes nothing.
void installJapaneseFontSubstitutes();

// A face at a size given in points at 96 dpi. The windows have fixed pixel
// geometry, so sizes are set in pixels and do not grow with the screen's dpi.
QFont gothicFont(double points, bool bold = false);
QFont pGothicFont(double points, bool bold = false);

}  // namespace kov::gui
