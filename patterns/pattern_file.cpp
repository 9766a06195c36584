#include "patterns/pattern_file.h"

#include <utility>

#include "platform/catalogue.h"
#include "platform/error_codes.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"

namespace kov::patterns {
namespace {

constexpr int kWrapsBit = 64;
constexpr int kHalfBeatBit = 128;

}  // namespace

std::vector<int> listedSlots(const PatternBank& bank, int slots) {
  std::vector<int> listed;
  for (int s = 0; s < slots && s < kSlots; ++s) {
    if (!bank.slots[static_cast<size_t>(s)].name.empty()) listed.push_back(s);
  }
  return listed;
}

void fillPatternList(const PatternBank& bank, int slots, platform::ListBox& list) {
  for (const int s : listedSlots(bank, slots)) {
    list.addRow(shownName(s, bank.slots[static_cast<size_t>(s)].name), s);
  }
}

int flagsWord(const BackingPattern& pattern) {
  return pattern.count * 256 + (pattern.wrapsAround ? kWrapsBit : 0) +
         (pattern.halfBeatAhead ? kHalfBeatBit : 0);
}

platform::ErrorCode unpackFlags(int16_t word, BackingPattern& pattern) {
  // Whole-number division truncates towards zero, so -255..-1 still give 0.
  int count = word / 256;
  if (count < 0) return platform::kOverflow;
  auto bits = static_cast<uint16_t>(word);
  pattern.count = static_cast<uint8_t>(count);
  pattern.wrapsAround = (bits & kWrapsBit) != 0;
  pattern.halfBeatAhead = (bits & kHalfBeatBit) != 0;
  return platform::kOk;
}

platform::ErrorCode writePatternBank(const PatternBank& bank, std::string& bytes) {
  platform::TextWriter out;
  for (const BackingPattern& pattern : bank.slots) {
    int word = flagsWord(pattern);
    if (word > INT16_MAX) {
      bytes.clear();
      return platform::kOverflow;
    }
    out.writeLine(pattern.name);
    std::string line;
    line.reserve(kSteps * 6 + 8);
    for (uint8_t step : pattern.steps) {
      platform::appendPrintForm(line, step);
      line += ',';
    }
    platform::appendPrintForm(line, word);
    out.writeLine(line);
  }
  bytes = out.bytes();
  return platform::kOk;
}

platform::ErrorCode readPatternBank(std::string bytes, PatternBank& bank, int& slotsRead) {
  bank = PatternBank{};
  slotsRead = 0;
  platform::TextReader in(std::move(bytes));
  for (BackingPattern& pattern : bank.slots) {
    if (const platform::ErrorCode rc = in.readLine(pattern.name); rc != platform::kOk) return rc;
    for (uint8_t& step : pattern.steps) {
      if (const platform::ErrorCode rc = in.readByte(step); rc != platform::kOk) return rc;
    }
    int16_t word = 0;
    if (const platform::ErrorCode rc = in.readInt16(word); rc != platform::kOk) return rc;
    // Whatever follows the flags word on its line goes with it.
    in.skipRestOfLine();
    if (const platform::ErrorCode rc = unpackFlags(word, pattern); rc != platform::kOk) return rc;
    ++slotsRead;
  }
  return platform::kOk;
}

namespace {

// The factory bank's names, by slot. Shown in the catalogue's language while
// a slot still holds its factory name; a name the user gave is shown as given.
constexpr std::pair<int, const char*> kFactoryNames[] = {
    {0, kNoBackingName},
    {1, KOV_TR_NOOP("PatternFile", "全音符")},
    {2, KOV_TR_NOOP("PatternFile", "2分音符")},
    {3, KOV_TR_NOOP("PatternFile", "4分打ち")},
    {4, KOV_TR_NOOP("PatternFile", "8ビート")},
    {5, KOV_TR_NOOP("PatternFile", "16ビート")},
    {6, KOV_TR_NOOP("PatternFile", "裏打ち")},
    {7, KOV_TR_NOOP("PatternFile", "ロック")},
    {8, KOV_TR_NOOP("PatternFile", "バラード")},
    {9, KOV_TR_NOOP("PatternFile", "シャッフル")},
    {10, KOV_TR_NOOP("PatternFile", "スローロック")},
    {11, KOV_TR_NOOP("PatternFile", "4ビート")},
    {12, KOV_TR_NOOP("PatternFile", "ワルツ")},
    {14, KOV_TR_NOOP("PatternFile", "ボサノバ")},
    {15, KOV_TR_NOOP("PatternFile", "サンバ")},
    {16, KOV_TR_NOOP("PatternFile", "レゲエ")},
    {17, KOV_TR_NOOP("PatternFile", "8ビート(食い)")},
};

}  // namespace

std::string shownName(int slot, const std::string& name) {
  for (const auto& [factorySlot, factoryName] : kFactoryNames) {
    if (slot == factorySlot && name == factoryName)
      return platform::translate("PatternFile", factoryName);
  }
  return name;
}

namespace {

// Reads the bank file; `opened` is called with the number of slots read
// when the file could be opened, good or not.
template <class Opened>
PatternFileResult loadBank(PatternBank& bank, const std::string& path, Opened opened) {
  PatternFileResult result;
  std::string bytes;
  result.code = platform::readWholeFile(path, bytes);
  if (result.code == platform::kOk) {
    int slotsRead = 0;
    result.code = readPatternBank(std::move(bytes), bank, slotsRead);
    // The list shows the names as the file holds them, slot 0's included.
    opened(slotsRead);
  }
  bank.slots[0].name = kNoBackingName;
  if (!result.ok()) {
    result.message =
        platform::fileFailureMessage({platform::FileOperation::kLoadPatternBank, result.code});
  }
  return result;
}

}  // namespace

PatternFileResult LoadPatternBank(PatternBank& bank, platform::ListBox& list,
                                  const std::string& path) {
  // The list keeps its row "バッキングなし" unless the file could be opened.
  return loadBank(bank, path, [&](int slotsRead) {
    list.clear();
    fillPatternList(bank, slotsRead, list);
  });
}

PatternFileResult LoadPatternBank(PatternBank& bank, std::vector<int>& listed,
                                  const std::string& path) {
  return loadBank(bank, path, [&](int slotsRead) { listed = listedSlots(bank, slotsRead); });
}

PatternFileResult SavePatternBank(const PatternBank& bank, platform::ListBox& list,
                                  const std::string& path) {
  int selected = list.selectedIndex();
  int selectedSlot = selected >= 0 ? list.rowData(selected) : -1;

  PatternFileResult result;
  std::string bytes;
  result.code = writePatternBank(bank, bytes);
  if (result.ok()) result.code = platform::writeFileAtomic(path, bytes);
  if (!result.ok()) {
    result.message =
        platform::fileFailureMessage({platform::FileOperation::kSavePatternBank, result.code});
  }

  // The list follows the bank even when the file could not be replaced: the
  // bank is what the player uses, and the next good save writes it whole.
  list.clear();
  fillPatternList(bank, kSlots, list);
  if (list.count() > 0) list.select(0);
  for (int row = 0; row < list.count(); ++row) {
    if (list.rowData(row) == selectedSlot) {
      list.select(row);
      break;
    }
  }
  return result;
}

}  // namespace kov::patterns
