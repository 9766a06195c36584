#include "gui_support/language.h"

#include <gtest/gtest.h>

namespace kov::gui {
namespace {

TEST(ChooseLanguage, KovLangOverridesAndOtherwiseTheLocaleDecides) {
  struct Case {
    const char* kovLang;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Language ja = Language::Japanese, en = Language::English;
  const Case cases[] = {
      {"", "", "", "ja_JP.UTF-8", ja},
      {"", "", "", "en_GB.UTF-8", en},
      {"", "", "", "", en},  // no locale at all
      {"", "", "", "C.UTF-8", en},
      {"", "", "ja_JP.UTF-8", "en_US.UTF-8", ja},             // LC_MESSAGES over LANG
      {"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", en},  // LC_ALL over both
      {"", "", "", "ja", ja},
      {"", "", "", "ja.UTF-8", ja},
      {"", "", "", "jam_JM", en},  // another language whose code begins with "ja"
      {"en", "", "", "ja_JP.UTF-8", en},
      {"ja", "C", "C", "C", ja},
      {"fr", "", "", "ja_JP.UTF-8", ja},  // not a language of ours: the locale decides
      {"EN", "", "", "ja_JP.UTF-8", ja},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseLanguage(c.kovLang, c.lcAll, c.lcMessages, c.lang), c.expected)
        << c.kovLang << " | " << c.lcAll << " | " << c.lcMessages << " | " << c.lang;
  }
}

}  // namespace
}  // namespace kov::gui
