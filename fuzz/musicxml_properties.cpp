#include <string>

#include "charts/musicxml/musicxml_reader.h"
#include "charts/musicxml/musicxml_writer.h"
#include "fuzz/properties.h"
#include "fuzz/sheet_check.h"

namespace kov::fuzz {
namespace {

charts::LeadSheet withoutSourceTexts(charts::LeadSheet sheet) {
  for (charts::Bar& bar : sheet.bars) {
    for (charts::Chord& chord : bar.chords) chord.text.clear();
  }
  return sheet;
}

// What a written score is to read back as. A score marks degrees for the
// whole song only, so a sheet that mixes degrees and letter names is written
// in letters: each degree becomes the letter it has in the key, as the
// fitter plays it.
charts::LeadSheet asWritten(charts::LeadSheet sheet) {
  bool degrees = false;
  bool letters = false;
  for (const charts::Bar& bar : sheet.bars) {
    for (const charts::Chord& chord : bar.chords) (chord.roman ? degrees : letters) = true;
  }
  if (!degrees || !letters) return sheet;
  const int key = sheet.key.value_or(0);
  auto shifted = [key](uint8_t pitch) {
    return pitch == 0 ? pitch : static_cast<uint8_t>((pitch - 1 + key) % 12 + 1);
  };
  for (charts::Bar& bar : sheet.bars) {
    for (charts::Chord& chord : bar.chords) {
      if (!chord.roman) continue;
      chord.roman = false;
      chord.cell.root = shifted(chord.cell.root);
      chord.cell.bass = shifted(chord.cell.bass);
    }
  }
  return sheet;
}

std::string checkRead(const charts::ReadResult& r) {
  if (!r.ok()) {
    if (!r.songs.empty()) return "songs beside an error";
    if (r.error.rfind("MusicXML: ", 0) != 0) return "an error that does not say its format";
    return {};
  }
  if (r.songs.size() != 1) return "a score gave " + std::to_string(r.songs.size()) + " songs";
  return checkSheetChords(r.songs[0]);
}

}  // namespace

std::string checkMusicXml(std::string_view input) {
  const charts::ReadResult first = charts::readMusicXml(input);
  if (std::string broken = checkRead(first); !broken.empty() || !first.ok()) return broken;
  const charts::LeadSheet sheet = withoutSourceTexts(first.songs[0]);
  const charts::LeadSheet expected = asWritten(sheet);

  std::string mxl;
  std::string error;
  if (!charts::writeMxl(sheet, mxl, error)) return "the .mxl writer failed: " + error;
  for (const std::string& bytes : {charts::writeMusicXml(sheet), mxl}) {
    const charts::ReadResult again = charts::readMusicXml(bytes);
    if (!again.ok()) return "the written score is refused: " + again.error;
    if (!again.warnings.empty()) return "the written score warns: " + describe(again.warnings[0]);
    if (withoutSourceTexts(again.songs[0]) != expected) return "the written score reads otherwise";
  }
  return {};
}

}  // namespace kov::fuzz
