#include "platform/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::platform {
namespace {

TEST(FillIn, PutsEachValueWhereItsNumberStands) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {"エラーが発生しました(%1)", "エラーが発生しました(53)"},
      {"[No%1]%2を消去します", "[No53]%2=xを消去します"},  // a value is not filled in again
      {"%2 before %1", "%2=x before 53"},
      {"100% sure, %3 and %", "100% sure, %3 and %"},  // no such value: left as written
      {"%1%1", "5353"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fillIn(c.pattern, {"53", "%2=x"}), c.expected) << c.pattern;
  }
}

std::string englishOnly(const char* context, const char* source) {
  if (std::string(context) == "Song" && std::string(source) == "保存") return "Save";
  return {};
}

TEST(Translate, FollowsTheInstalledCatalogueAndFallsBackToTheSource) {
  EXPECT_EQ(translate("Song", "保存"), "保存");
  installCatalogue(&englishOnly);
  EXPECT_EQ(translate("Song", "保存"), "Save");
  EXPECT_EQ(translate("Other", "保存"), "保存");  // the context is part of the key
  EXPECT_EQ(translate("Song", "読込"), "読込");   // nothing in the catalogue
  installCatalogue(nullptr);
  EXPECT_EQ(translate("Song", "保存"), "保存");
}

}  // namespace
}  // namespace kov::platform
