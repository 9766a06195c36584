// The factory bank shipped in data/rhythmp must load cleanly and hold only
// patterns the pattern editor could have written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "list_box_double.h"
#include "patterns/pattern_file.h"

namespace patterns = kov::patterns;
using kov::patterns::BackingPattern;
using kov::patterns::PatternBank;

namespace {

const std::string kFactoryBank = std::string(KOV_SOURCE_DIR) + "/data/rhythmp";

bool isStrike(uint8_t v) {
  return v >= 1 && v <= 127;
}

// Checks what the editor guarantees of the steps it writes: strikes are even
// and 30..110, a hold only continues a note, a note is at most 48 steps, and
// a wrapping note runs from step 95 on into step 0.
std::string editorFormProblem(const BackingPattern& p) {
  const auto& s = p.steps;
  for (int i = 0; i < patterns::kSteps; ++i) {
    uint8_t v = s[i];
    if (v != patterns::kHold && v != patterns::kRest && !isStrike(v)) {
      return "step " + std::to_string(i) + " holds " + std::to_string(v);
    }
    if (isStrike(v) && (v % 2 != 0 || v < 30 || v > 110)) {
      return "strike " + std::to_string(v) + " at step " + std::to_string(i);
    }
  }
  if (p.wrapsAround && (s[0] != patterns::kHold || s[95] == patterns::kRest)) {
    return "wrapsAround without a note running over step 95";
  }
  // Walk the notes in time, starting at a strike so that a wrapping note is
  // measured whole.
  int first = -1;
  for (int i = 0; i < patterns::kSteps && first < 0; ++i) {
    if (isStrike(s[i])) first = i;
  }
  if (first < 0) return "no strike";
  int length = 0;
  for (int k = 0; k <= patterns::kSteps; ++k) {
    int i = (first + k) % patterns::kSteps;
    uint8_t v = k == patterns::kSteps ? patterns::kRest : s[i];
    if (v == patterns::kHold) {
      if (i == 0 && !p.wrapsAround) return "hold at step 0 without wrapsAround";
      if (length == 0) return "hold after a rest at step " + std::to_string(i);
      ++length;
    } else {
      if (length > 48) return "note of " + std::to_string(length) + " steps";
      length = isStrike(v) ? 1 : 0;
    }
  }
  return "";
}

}  // namespace

TEST(FactoryBank, LoadsAndHoldsEditorFormPatterns) {
  PatternBank bank;
  kov::test::ListBoxDouble list;
  list.addRow(patterns::kNoBackingName, 0);
  patterns::PatternFileResult result = patterns::LoadPatternBank(bank, list, kFactoryBank);
  ASSERT_TRUE(result.ok()) << result.message;

  // Exactly the bytes this program writes for that bank: CP932, CR LF, 40 records.
  std::ifstream in(kFactoryBank, std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  std::string written;
  ASSERT_EQ(patterns::writePatternBank(bank, written), kov::platform::kOk);
  EXPECT_EQ(file.str(), written);

  const BackingPattern& none = bank.slots[0];
  for (uint8_t v : none.steps) EXPECT_EQ(v, patterns::kRest);
  EXPECT_EQ(none.count, 4);
  ASSERT_FALSE(list.rows.empty());
  EXPECT_EQ(list.rows[0], kov::test::ListBoxDouble::Row(patterns::kNoBackingName, 0));

  const std::set<int> counts = {2, 3, 4, 6, 8, 12};
  std::set<std::string> names;
  for (int s = 1; s < patterns::kSlots; ++s) {
    const BackingPattern& p = bank.slots[s];
    if (p.name.empty()) continue;
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(names.insert(p.name).second) << "name used twice";
    EXPECT_TRUE(counts.contains(p.count)) << int(p.count);
    EXPECT_EQ(editorFormProblem(p), "");
  }
  // The patterns users look for first are there.
  for (const char* wanted :
       {"8ビート", "16ビート", "ワルツ", "ボサノバ", "シャッフル", "バラード"}) {
    EXPECT_TRUE(names.contains(wanted)) << wanted;
  }
  EXPECT_GE(names.size(), 12u);
  EXPECT_EQ(list.count(), static_cast<int>(names.size()) + 1);
}

TEST(FactoryBank, StylesHaveTheirMetre) {
  PatternBank bank;
  kov::test::ListBoxDouble list;
  ASSERT_TRUE(patterns::LoadPatternBank(bank, list, kFactoryBank).ok());
  struct Case {
    const char* name;
    int count;
    bool halfBeatAhead;
  };
  const Case cases[] = {
      {"ワルツ", 3, false},   {"6/8", 6, false},           {"シャッフル", 12, false},
      {"ボサノバ", 4, true},  {"サンバ", 2, true},         {"8ビート", 4, false},
      {"16ビート", 4, false}, {"スローロック", 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto it = std::find_if(bank.slots.begin(), bank.slots.end(),
                           [&](const BackingPattern& p) { return p.name == c.name; });
    ASSERT_NE(it, bank.slots.end());
    EXPECT_EQ(it->count, c.count);
    EXPECT_EQ(it->halfBeatAhead, c.halfBeatAhead);
    // In a triple metre every strike sits on the triplet grid of 4 steps.
    if (c.count % 3 == 0) {
      for (int i = 0; i < patterns::kSteps; ++i) {
        if (isStrike(it->steps[i])) {
          EXPECT_EQ(i % 4, 0) << "strike at step " << i;
        }
      }
    }
  }
}
