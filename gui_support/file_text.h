#pragma once

#include <QString>

namespace kov::gui {

// The characters of `text` that the song and pattern files cannot hold
// (CP932 writes each of them as "?"), each once, in the order they appear;
// empty when the text is kept exactly.
QString charactersLostInFiles(const QString& text);

}  // namespace kov::gui
