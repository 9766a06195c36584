#include "patterns/pattern_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "list_box_double.h"
#include "platform/cp932.h"
#include "platform/error_codes.h"

namespace fs = std::filesystem;
using kov::patterns::BackingPattern;
using kov::patterns::PatternBank;
using kov::patterns::PatternFileResult;
using kov::test::ListBoxDouble;
namespace patterns = kov::patterns;
namespace platform = kov::platform;
namespace test = kov::test;

namespace {

const std::string kNoBacking = "バッキングなし";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string loadMessage(int code) {
  return "バッキングパターンファイル(rhythmp)が見つかりません(" + std::to_string(code) + ")";
}

// A bank that exercises every field: all step values a file may hold, both
// flags, counts the editor never offers, a free slot that keeps its data.
PatternBank sampleBank() {
  PatternBank bank;
  auto& none = bank.slots[0];
  none.name = kNoBacking;
  none.steps.fill(128);
  none.count = 4;

  auto& rock = bank.slots[1];
  rock.name = "ロック";
  for (int i = 0; i < patterns::kSteps; ++i) rock.steps[i] = i % 6 == 0 ? 110 : i % 6 < 4 ? 0 : 128;
  rock.count = 4;

  auto& ballad = bank.slots[2];
  ballad.name = "バラード";
  for (int i = 0; i < patterns::kSteps; ++i) ballad.steps[i] = static_cast<uint8_t>(i * 37 % 256);
  ballad.steps[0] = 0;
  ballad.steps[1] = 255;
  ballad.steps[2] = 129;
  ballad.steps[3] = 1;
  ballad.steps[4] = 127;
  ballad.wrapsAround = true;
  ballad.halfBeatAhead = true;
  ballad.count = 12;

  auto& freed = bank.slots[3];  // deleted: no name, data kept
  freed.steps.fill(128);
  freed.steps[10] = 62;
  freed.count = 6;
  freed.halfBeatAhead = true;

  bank.slots[5].name = "サンバ";
  bank.slots[5].count = 5;  // not a count the editor offers, kept as it stands
  bank.slots[5].wrapsAround = true;
  bank.slots[6].name = "最大";
  bank.slots[6].count = 127;  // the largest count the 16-bit flags word holds
  bank.slots[6].wrapsAround = true;
  bank.slots[6].halfBeatAhead = true;
  bank.slots[39].name = "最後";
  bank.slots[39].count = 8;
  return bank;
}

std::vector<ListBoxDouble::Row> rowsOf(const PatternBank& bank, int slots = patterns::kSlots) {
  std::vector<ListBoxDouble::Row> rows;
  for (int s = 0; s < slots; ++s) {
    if (!bank.slots[s].name.empty()) rows.emplace_back(bank.slots[s].name, s);
  }
  return rows;
}

std::string bytesOf(const PatternBank& bank) {
  std::string bytes;
  EXPECT_EQ(patterns::writePatternBank(bank, bytes), platform::kOk);
  return bytes;
}

// The lines of a file without their CR LF ends, and back.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The 97 fields of a record's second line, without their commas.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(line.substr(start, comma - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string joinFields(const std::vector<std::string>& fields, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += fields[i] + (i + 1 < fields.size() ? "," : "");
  return out;
}

class PatternFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kov-patterns-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    file = dir / "rhythmp";
    // The list as the main window builds it, before any load.
    list.addRow(kNoBacking, 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }

  // A failed save keeps the earlier file byte for byte, leaves no temporary
  // file, reports the message and still refills the list from the bank, with
  // the selection (slot 5) restored.
  void expectFailedSave(const fs::path& target, const PatternBank& bank, ListBoxDouble& rows,
                        platform::ErrorCode code, const std::string& message) {
    const bool hadFile = fs::is_regular_file(target);
    const std::string before = hadFile ? slurp(target) : "";
    const auto entriesBefore = entries();

    PatternFileResult result = patterns::SavePatternBank(bank, rows, target.string());
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, message);
    if (hadFile) {
      EXPECT_EQ(slurp(target), before);
    }
    EXPECT_EQ(entries(), entriesBefore) << "a temporary file was left behind";
    EXPECT_EQ(rows.rows, rowsOf(bank));
    ASSERT_GE(rows.selected, 0);
    EXPECT_EQ(rows.rowData(rows.selected), 5);
  }

  long entries() const {
    return static_cast<long>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  fs::path dir;
  fs::path file;
  ListBoxDouble list;
};

}  // namespace

TEST(PatternFlags, PackAndUnpack) {
  struct Case {
    int count;
    bool wraps;
    bool halfBeat;
    int word;
  };
  const Case cases[] = {
      {4, false, false, 1024}, {12, true, true, 3264}, {3, true, false, 832},
      {6, false, true, 1664},  {0, false, false, 0},   {127, true, true, 32704},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    BackingPattern p;
    p.count = static_cast<uint8_t>(c.count);
    p.wrapsAround = c.wraps;
    p.halfBeatAhead = c.halfBeat;
    EXPECT_EQ(patterns::flagsWord(p), c.word);
    BackingPattern back;
    ASSERT_EQ(patterns::unpackFlags(static_cast<int16_t>(c.word), back), platform::kOk);
    EXPECT_EQ(back.count, c.count);
    EXPECT_EQ(back.wrapsAround, c.wraps);
    EXPECT_EQ(back.halfBeatAhead, c.halfBeat);
  }
}

TEST(PatternFlags, WordsFromDamagedFiles) {
  struct Case {
    int16_t word;
    platform::ErrorCode code;
    int count;
    bool wraps;
    bool halfBeat;
  };
  const Case cases[] = {
      {1024 + 63, platform::kOk, 4, false, false},  // bits 0-5 carry nothing
      {32767, platform::kOk, 127, true, true},
      {-1, platform::kOk, 0, true, true},  // divides to 0; bits 6 and 7 of 0xFFFF
      {-255, platform::kOk, 0, false, false},
      {-256, platform::kOverflow, 9, false, false},  // a count below 0: pattern untouched
      {-32768, platform::kOverflow, 9, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    BackingPattern p;
    p.count = 9;
    EXPECT_EQ(patterns::unpackFlags(c.word, p), c.code);
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.wrapsAround, c.wraps);
    EXPECT_EQ(p.halfBeatAhead, c.halfBeat);
  }
}

TEST(PatternWriter, RecordLayout) {
  PatternBank bank;
  bank.slots[0].name = kNoBacking;
  auto& p = bank.slots[1];
  p.name = "ロック";
  p.steps.fill(128);
  p.steps[0] = 110;  // a new note held for two steps
  p.steps[1] = 0;
  p.steps[2] = 0;
  p.count = 4;
  bank.slots[2].count = 12;
  bank.slots[2].wrapsAround = true;
  bank.slots[2].halfBeatAhead = true;

  std::string bytes = bytesOf(bank);
  std::vector<std::string> lines = splitLines(bytes);
  ASSERT_EQ(lines.size(), 80u);

  // CP932 on disk: "バッキングなし" and "ロック".
  EXPECT_EQ(lines[0], "\x83\x6F\x83\x62\x83\x4C\x83\x93\x83\x4F\x82\xC8\x82\xB5");
  EXPECT_EQ(lines[2], "\x83\x8D\x83\x62\x83\x4E");
  std::string rests;
  for (int i = 0; i < 93; ++i) rests += " 128 ,";
  EXPECT_EQ(lines[3], " 110 , 0 , 0 ," + rests + " 1024 ");
  std::string holds;
  for (int i = 0; i < 96; ++i) holds += " 0 ,";
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], holds + " 3264 ");
  EXPECT_EQ(lines[79], holds + " 0 ");
}

TEST(PatternWriter, RefusesCountsTheFlagsWordCannotHold) {
  PatternBank bank = sampleBank();
  bank.slots[7].count = 128;
  std::string bytes = "untouched";
  EXPECT_EQ(patterns::writePatternBank(bank, bytes), platform::kOverflow);
  EXPECT_TRUE(bytes.empty());
}

TEST(PatternReader, ReadsBackFieldForField) {
  const PatternBank bank = sampleBank();
  PatternBank back;
  back.slots[20].name = "leftover";  // a read starts from an empty bank
  int slotsRead = 0;
  EXPECT_EQ(patterns::readPatternBank(bytesOf(bank), back, slotsRead), platform::kOk);
  EXPECT_EQ(slotsRead, 40);
  EXPECT_EQ(back, bank);
}

TEST(PatternReader, AcceptsLooseSpacingAndBareLineEnds) {
  // Blanks around numbers are ignored and a lone LF also ends a line.
  std::string text = "名前\n";
  for (int i = 0; i < 96; ++i) text += i == 0 ? "110," : i < 3 ? "  0\t," : "128,";
  text += "3264\n";
  PatternBank bank;
  int slotsRead = 0;
  EXPECT_EQ(patterns::readPatternBank(kov::platform::utf8ToCp932(text), bank, slotsRead),
            platform::kInputPastEnd);
  ASSERT_EQ(slotsRead, 1);
  EXPECT_EQ(bank.slots[0].name, "名前");
  EXPECT_EQ(bank.slots[0].steps[0], 110);
  EXPECT_EQ(bank.slots[0].steps[2], 0);
  EXPECT_EQ(bank.slots[0].steps[95], 128);
  EXPECT_EQ(bank.slots[0].count, 12);
  EXPECT_TRUE(bank.slots[0].wrapsAround);
  EXPECT_TRUE(bank.slots[0].halfBeatAhead);
}

TEST(PatternReader, WhateverFollowsTheFlagsWordOnItsLineGoesWithIt) {
  // The rest of the steps line, its line end included, belongs to the 97th
  // number, so the next record's name is read from its own line.
  const PatternBank bank = sampleBank();
  for (const char* tail : {" ,", " , ", " xyz", ",5,6,", "\t;comment"}) {
    SCOPED_TRACE(tail);
    std::vector<std::string> lines = splitLines(bytesOf(bank));
    for (size_t i = 1; i < lines.size(); i += 2) lines[i] += tail;
    PatternBank back;
    int slotsRead = 0;
    EXPECT_EQ(patterns::readPatternBank(joinLines(lines), back, slotsRead), platform::kOk);
    EXPECT_EQ(slotsRead, 40);
    EXPECT_EQ(back, bank);
  }
  // Without a line end after the tail the bank simply ends there.
  std::string last = bytesOf(bank);
  last.resize(last.size() - 2);
  last += " ,";
  PatternBank back;
  int slotsRead = 0;
  EXPECT_EQ(patterns::readPatternBank(last, back, slotsRead), platform::kOk);
  EXPECT_EQ(back, bank);
}

TEST_F(PatternFileTest, SaveAndLoadRoundTrip) {
  const PatternBank bank = sampleBank();
  PatternFileResult saved = patterns::SavePatternBank(bank, list, file.string());
  EXPECT_TRUE(saved.ok());
  EXPECT_EQ(saved.message, "");
  EXPECT_EQ(slurp(file), bytesOf(bank));

  PatternBank loaded;
  ListBoxDouble fresh;
  fresh.addRow(kNoBacking, 0);
  PatternFileResult result = patterns::LoadPatternBank(loaded, fresh, file.string());
  EXPECT_EQ(result.code, platform::kOk);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(loaded, bank);
  EXPECT_EQ(fresh.rows, rowsOf(bank));

  // A free slot's data survives further saves and loads unchanged.
  ASSERT_TRUE(patterns::SavePatternBank(loaded, fresh, file.string()).ok());
  PatternBank again;
  ASSERT_TRUE(patterns::LoadPatternBank(again, fresh, file.string()).ok());
  EXPECT_EQ(again.slots[3], bank.slots[3]);
  EXPECT_EQ(again, bank);
}

TEST_F(PatternFileTest, NamesComeBackUnchanged) {
  const std::vector<std::string> names = {
      "a, b, c",         "\"quoted\"", "\"",     "  leading",   "trailing  ", "   ",
      "8ビート（速め）", "ﾊﾝｶｸ ｶﾀｶﾅ",  "＃♪★～", "1,\"2\", 3 ", ",",          "全角　空白",
  };
  PatternBank bank = sampleBank();
  for (size_t i = 0; i < names.size(); ++i) bank.slots[10 + i].name = names[i];
  ASSERT_TRUE(patterns::SavePatternBank(bank, list, file.string()).ok());

  PatternBank loaded;
  ASSERT_TRUE(patterns::LoadPatternBank(loaded, list, file.string()).ok());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(loaded.slots[10 + i].name, names[i]);
  EXPECT_EQ(list.rows, rowsOf(bank));
}

TEST_F(PatternFileTest, SlotZeroIsAlwaysNamedNoBacking) {
  struct Case {
    std::string firstLine;
    bool hasRow;
  };
  const Case cases[] = {{kNoBacking, true}, {"別の名前", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    PatternBank bank = sampleBank();
    bank.slots[0].name = c.firstLine;
    spit(file, bytesOf(bank));

    PatternBank loaded;
    ListBoxDouble rows;
    ASSERT_TRUE(patterns::LoadPatternBank(loaded, rows, file.string()).ok());
    EXPECT_EQ(loaded.slots[0].name, kNoBacking);
    // The list shows slot 0 as the file names it, until the next save.
    ASSERT_FALSE(rows.rows.empty());
    if (c.hasRow) {
      EXPECT_EQ(rows.rows[0], ListBoxDouble::Row(c.firstLine, 0));
    } else {
      EXPECT_EQ(rows.rows[0].second, 1);
    }
    ASSERT_TRUE(patterns::SavePatternBank(loaded, rows, file.string()).ok());
    EXPECT_EQ(rows.rows[0], ListBoxDouble::Row(kNoBacking, 0));
    EXPECT_EQ(splitLines(slurp(file))[0], splitLines(bytesOf(sampleBank()))[0]);
  }
}

TEST_F(PatternFileTest, DamagedFiles) {
  // Damage goes into the record of slot 2 (lines 4 and 5); slots 0 and 1
  // are read completely before it.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>& lines)> damage;
    platform::ErrorCode code;
    int stepsKept;  // steps of slot 2 read before the failure; -1: not even its name
    bool lastLineEnd = true;
  };
  auto setField = [](int field, std::string text) {
    return [=](std::vector<std::string>& lines) {
      auto fields = splitFields(lines[5]);
      fields[field] = text;
      lines[5] = joinFields(fields, fields.size());
    };
  };
  auto cutAfterField = [](int fieldsLeft) {
    return [=](std::vector<std::string>& lines) {
      auto fields = splitFields(lines[5]);
      lines.resize(6);
      lines[5] = joinFields(fields, fieldsLeft);
    };
  };
  const Case cases[] = {
      {"step above 255", setField(5, " 256 "), platform::kOverflow, 5},
      {"negative step", setField(7, "-1"), platform::kOverflow, 7},
      {"step not a number", setField(3, " abc "), platform::kTypeMismatch, 3},
      {"step with a decimal point", setField(0, " 1.5 "), platform::kTypeMismatch, 0},
      {"empty field", setField(95, ""), platform::kTypeMismatch, 95},
      {"huge step", setField(40, " 99999999999999999999 "), platform::kOverflow, 40},
      {"flags above 16 bits", setField(96, " 32768 "), platform::kOverflow, 96},
      {"flags below 16 bits", setField(96, "-32769 "), platform::kOverflow, 96},
      {"flags with a negative count", setField(96, "-256 "), platform::kOverflow, 96},
      {"flags not a number", setField(96, " x "), platform::kTypeMismatch, 96},
      {"ends inside the steps", cutAfterField(10), platform::kInputPastEnd, 10},
      {"ends before the flags", cutAfterField(96), platform::kInputPastEnd, 96},
      {"ends after the name", [](auto& lines) { lines.resize(5); }, platform::kInputPastEnd, 0},
      {"ends after two records", [](auto& lines) { lines.resize(4); }, platform::kInputPastEnd, -1},
      {"ends after two records without a line end", [](auto& lines) { lines.resize(4); },
       platform::kInputPastEnd, -1, false},
  };

  const PatternBank bank = sampleBank();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = splitLines(bytesOf(bank));
    c.damage(lines);
    std::string bytes = joinLines(lines);
    if (!c.lastLineEnd) bytes.resize(bytes.size() - 2);
    spit(file, bytes);

    // Whatever the bank held before does not survive a read that got going.
    PatternBank loaded;
    loaded.slots[2].steps.fill(99);
    loaded.slots[30].name = "old";
    ListBoxDouble rows;
    rows.addRow(kNoBacking, 0);
    PatternFileResult result = patterns::LoadPatternBank(loaded, rows, file.string());
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, loadMessage(platform::number(c.code)));

    // Slots 0 and 1 are whole and listed; slot 2 keeps what was read of it
    // and has no row; everything after it is empty.
    EXPECT_EQ(rows.rows, rowsOf(bank, 2));
    EXPECT_EQ(loaded.slots[0], bank.slots[0]);
    EXPECT_EQ(loaded.slots[1], bank.slots[1]);
    BackingPattern partial;
    if (c.stepsKept >= 0) {
      partial.name = bank.slots[2].name;
      for (int i = 0; i < c.stepsKept; ++i) partial.steps[i] = bank.slots[2].steps[i];
    }
    EXPECT_EQ(loaded.slots[2], partial);
    for (int s = 3; s < patterns::kSlots; ++s) {
      EXPECT_EQ(loaded.slots[s], BackingPattern{}) << "slot " << s;
    }
  }
}

TEST_F(PatternFileTest, UnopenableFileLeavesBankAndList) {
  struct Case {
    const char* what;
    fs::path path;
    platform::ErrorCode code;
    std::string message;
  };
  fs::create_directory(dir / "folder");
  const Case cases[] = {
      {"missing file", dir / "rhythmp", platform::kFileNotFound, loadMessage(53)},
      {"missing folder", dir / "none" / "rhythmp", platform::kFileNotFound, loadMessage(53)},
      {"a folder", dir / "folder", platform::kAccessDenied, "読み取り専用です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatternBank bank;
    ListBoxDouble rows;
    rows.addRow(kNoBacking, 0);
    rows.select(0);
    PatternFileResult result = patterns::LoadPatternBank(bank, rows, c.path.string());
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.message);
    PatternBank expected;
    expected.slots[0].name = kNoBacking;
    EXPECT_EQ(bank, expected);
    EXPECT_EQ(rows.rows, (std::vector<ListBoxDouble::Row>{{kNoBacking, 0}}));
    EXPECT_EQ(rows.selected, 0);
  }
}

TEST_F(PatternFileTest, RecordsAfterTheFortiethAreIgnored) {
  const PatternBank bank = sampleBank();
  std::string extra = bytesOf(bank);
  std::vector<std::string> lines = splitLines(extra);
  lines.push_back(kov::platform::utf8ToCp932("四十一番目"));
  lines.push_back(lines[3]);
  lines.push_back("garbage that is never read");
  spit(file, joinLines(lines));

  PatternBank loaded;
  ASSERT_TRUE(patterns::LoadPatternBank(loaded, list, file.string()).ok());
  EXPECT_EQ(loaded, bank);
  EXPECT_EQ(list.rows, rowsOf(bank));

  ASSERT_TRUE(patterns::SavePatternBank(loaded, list, file.string()).ok());
  EXPECT_EQ(slurp(file), extra);
}

TEST_F(PatternFileTest, SaveRefillsListAndRestoresSelection) {
  struct Case {
    const char* what;
    int selectSlot;    // slot whose row is selected before the save; -1: none
    int deleteSlot;    // slot emptied before the save; -1: none
    int expectedSlot;  // slot of the row selected afterwards
  };
  const Case cases[] = {
      {"selected pattern stays selected", 5, -1, 5},
      {"last row", 39, -1, 39},
      {"nothing selected", -1, -1, 0},
      {"selected pattern deleted", 5, 5, 0},
      {"another pattern deleted", 39, 5, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatternBank bank = sampleBank();
    ListBoxDouble rows;
    ASSERT_TRUE(patterns::SavePatternBank(bank, rows, file.string()).ok());
    rows.select(-1);
    for (int r = 0; r < rows.count(); ++r) {
      if (rows.rowData(r) == c.selectSlot) rows.select(r);
    }
    if (c.deleteSlot >= 0) bank.slots[c.deleteSlot].name.clear();
    bank.slots[12].name = "新規";  // a registration adds a row in slot order

    ASSERT_TRUE(patterns::SavePatternBank(bank, rows, file.string()).ok());
    EXPECT_EQ(rows.rows, rowsOf(bank));
    ASSERT_GE(rows.selected, 0);
    EXPECT_EQ(rows.rowData(rows.selected), c.expectedSlot);
  }
}

TEST_F(PatternFileTest, SaveOfABankWithoutNamesSelectsNothing) {
  PatternBank bank;
  ASSERT_TRUE(patterns::SavePatternBank(bank, list, file.string()).ok());
  EXPECT_TRUE(list.rows.empty());
  EXPECT_EQ(list.selected, -1);
}

TEST_F(PatternFileTest, FailedSaveKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::function<fs::path()> prepare;  // returns the path to save to
    std::function<void(PatternBank&)> change;
    platform::ErrorCode code;
    std::string message;
  };
  auto registerPattern = [](PatternBank& b) {
    b.slots[12].name = "新規";
    b.slots[12].steps.fill(110);
  };
  const Case cases[] = {
      {"target is a folder",
       [&] {
         fs::create_directory(dir / "taken");
         return dir / "taken";
       },
       registerPattern, platform::kAccessDenied, "読み取り専用です"},
      {"folder missing", [&] { return dir / "none" / "rhythmp"; }, registerPattern,
       platform::kPathNotFound, "エラーが発生しました(76)"},
      {"count beyond the flags word", [&] { return file; },
       [](PatternBank& b) { b.slots[12].count = 200; }, platform::kOverflow,
       "エラーが発生しました(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatternBank bank = sampleBank();
    ListBoxDouble rows;
    ASSERT_TRUE(patterns::SavePatternBank(bank, rows, file.string()).ok());
    rows.select(3);  // slot 5
    c.change(bank);
    expectFailedSave(c.prepare(), bank, rows, c.code, c.message);
    EXPECT_EQ(slurp(file), bytesOf(sampleBank()));
  }
}

TEST_F(PatternFileTest, FailedSaveOnAFullDiskKeepsTheOldFile) {
  PatternBank bank = sampleBank();
  ASSERT_TRUE(patterns::SavePatternBank(bank, list, file.string()).ok());
  list.select(3);  // slot 5
  bank.slots[12].name = "新規";

  // A file size limit binds root too and stands in for a full disk. The
  // signal it raises is ignored meanwhile, so that a test log written to a
  // file cannot end the run.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  expectFailedSave(file, bank, list, platform::kDiskFull, "エラーが発生しました(61)");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(slurp(file), bytesOf(sampleBank()));
}

TEST_F(PatternFileTest, FailedSaveInAReadOnlyFolderKeepsTheOldFile) {
  PatternBank bank = sampleBank();
  ASSERT_TRUE(patterns::SavePatternBank(bank, list, file.string()).ok());
  list.select(3);  // slot 5
  bank.slots[12].name = "新規";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  const test::ChildAnswer answer = test::runWithoutPrivileges([&]() -> std::string {
    expectFailedSave(file, bank, list, platform::kAccessDenied, "読み取り専用です");
    return HasFailure() ? test::kChildCheckFailed : "";
  });
  fs::permissions(dir, fs::perms::owner_all);
  if (test::isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(slurp(file), bytesOf(sampleBank()));
}
