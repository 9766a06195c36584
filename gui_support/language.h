#pragma once

#include <string_view>

namespace kov::gui {

// The languages of the interface. Japanese is the source language of every
// text; English comes from the program's catalogue.
enum class Language { Japanese, English };

// KOV_LANG ("ja" or "en") decides when it is one of those; otherwise the
// locale does, as the C library reads it: the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty. A locale of the language "ja" gives
// Japanese, any other (including none) English.
Language chooseLanguage(std::string_view kovLang, std::string_view lcAll,
                        std::string_view lcMessages, std::string_view lang);

// chooseLanguage on this process's environment.
Language languageFromEnvironment();

}  // namespace kov::gui
