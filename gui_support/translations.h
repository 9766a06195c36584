#pragma once

#include <QString>
#include <string>

#include "gui_support/language.h"

namespace kov::gui {

// Puts the program into one language for the rest of the run: the program's
// own catalogue for the windows (tr, QCoreApplication::translate), for the
// core's messages (platform::translate) and for kov-render, and Qt's own texts
// (message box buttons, file dialogs) from the system's Qt translations.
// Works without a QCoreApplication too (kov-render); the windows need theirs
// to exist first, and a later call replaces the earlier choice. Returns what
// could not be loaded, empty when everything was; the texts concerned then
// stay in their source language. A program without Qt dialogs passes
// qtTexts = false.
std::string useLanguage(Language language, bool qtTexts = true);

// The folder of Qt's own translations on this system.
QString qtTranslationsPath();

}  // namespace kov::gui
