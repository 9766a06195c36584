#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patterns/pattern_bank.h"
#include "platform/catalogue.h"
#include "platform/file_result.h"
#include "platform/list_box.h"

namespace kov::patterns {

// The bank file lives in the working folder under this fixed name.
inline constexpr const char* kPatternFileName = "rhythmp";
// Slot 0 always carries this name after a load, whatever the file says.
inline constexpr const char* kNoBackingName = KOV_TR_NOOP("PatternFile", "バッキングなし");

// The name the windows show for a slot: slot 0's fixed name and the factory
// bank's names (while a slot still holds its factory name) in the
// catalogue's language, every other name as the bank holds it (those are the
// user's). The bank and its file keep the names themselves.
std::string shownName(int slot, const std::string& name);

// The flags word of a record: count × 256, plus 64 for wrapsAround and 128
// for halfBeatAhead. The result exceeds the 16 bits of the file when count is
// above 127; writePatternBank refuses such a bank.
int flagsWord(const BackingPattern& pattern);

// The slots the pattern list shows, in row order: every named slot of the
// first `slots`.
std::vector<int> listedSlots(const PatternBank& bank, int slots = kSlots);
// Adds a row to `list` for every listed slot, with the slot number as its
// row data: the pattern list.
void fillPatternList(const PatternBank& bank, int slots, platform::ListBox& list);

// Splits a flags word read from the file into count and the two flags; bits
// 0-5 carry nothing. A word below -255 would give a negative count, which the
// byte cannot hold: kOverflow, and the pattern is left unchanged.
platform::ErrorCode unpackFlags(int16_t word, BackingPattern& pattern);

// The whole file as CP932 bytes with CR LF line ends: 40 records of a name
// line and a line of the 96 steps and the flags word. Returns kOk, or
// kOverflow (bytes left empty) if a count does not fit the flags word.
platform::ErrorCode writePatternBank(const PatternBank& bank, std::string& bytes);

// Reads the records of `bytes` into `bank`, which is emptied first. Stops at
// the first failure and returns its code; `slotsRead` is the number of
// records read completely. The record being read when the failure came keeps
// what was read of it, later slots stay empty. Anything after the 40th
// record is ignored. The names stay as the file holds them.
platform::ErrorCode readPatternBank(std::string bytes, PatternBank& bank, int& slotsRead);

// The outcome of a load or a save: the error code and the text to show the
// user (empty on success).
using PatternFileResult = platform::FileResult;

// Reads the bank file and fills `list` with a row for every named slot (its
// slot index as row data), then names slot 0 "バッキングなし". If the file
// cannot be opened, neither the bank's slots nor the list are touched; a
// failure later on leaves the records read so far and their rows.
PatternFileResult LoadPatternBank(PatternBank& bank, platform::ListBox& list,
                                  const std::string& path = kPatternFileName);
// The same for a program without a window: `listed` gets the slots the
// pattern list would show (see listedSlots), and is left as it is when the
// file cannot be opened.
PatternFileResult LoadPatternBank(PatternBank& bank, std::vector<int>& listed,
                                  const std::string& path = kPatternFileName);

// Writes the whole bank, refills `list` from it and selects row 0 and then
// the row of the slot that was selected before. The file is replaced in one
// step, so a failed save leaves the earlier file as it was; the list is
// refilled all the same, since it shows the bank, which is intact either way.
PatternFileResult SavePatternBank(const PatternBank& bank, platform::ListBox& list,
                                  const std::string& path = kPatternFileName);

}  // namespace kov::patterns
