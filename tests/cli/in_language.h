#pragma once

#include "gui_support/translations.h"

namespace kov::test {

// kov-render's words in one language for the life of this object: English
// from the catalogue, or Japanese, the source. Afterwards the source again,
// as in a run without a catalogue.
class InLanguage {
 public:
  explicit InLanguage(gui::Language language) { gui::useLanguage(language, false); }
  ~InLanguage() { gui::useLanguage(gui::Language::Japanese, false); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

}  // namespace kov::test
