// The chart tests read the warnings and errors in English, as an English
// interface shows them; both languages side by side are checked with
// kov-render's other texts.
#include <gtest/gtest.h>

#include "gui_support/translations.h"

namespace {

class EnglishCatalogue : public ::testing::Environment {
 public:
  void SetUp() override { kov::gui::useLanguage(kov::gui::Language::English, false); }
  void TearDown() override { kov::gui::useLanguage(kov::gui::Language::Japanese, false); }
};

[[maybe_unused]] ::testing::Environment* const english =
    ::testing::AddGlobalTestEnvironment(new EnglishCatalogue);

}  // namespace
