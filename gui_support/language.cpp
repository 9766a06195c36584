#include "gui_support/language.h"

#include <cstdlib>

namespace kov::gui {
namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

Language chooseLanguage(std::string_view kovLang, std::string_view lcAll,
                        std::string_view lcMessages, std::string_view lang) {
  if (kovLang == "ja") return Language::Japanese;
  if (kovLang == "en") return Language::English;
  std::string_view locale = lang;
  if (!lcAll.empty()) {
    locale = lcAll;
  } else if (!lcMessages.empty()) {
    locale = lcMessages;
  }
  // language[_territory][.codeset][@modifier]
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  return code == "ja" ? Language::Japanese : Language::English;
}

Language languageFromEnvironment() {
  return chooseLanguage(variable("KOV_LANG"), variable("LC_ALL"), variable("LC_MESSAGES"),
                        variable("LANG"));
}

}  // namespace kov::gui
