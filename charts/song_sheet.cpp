#include "charts/song_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "charts/chord_name.h"
#include "charts/song_style.h"
#include "platform/catalogue.h"
#include "song/tempo_table.h"

namespace kov::charts {

LeadSheet sheetFromSong(const song::Song& song, Warnings& warnings, int patternCount) {
  const song::SongSettings& s = song.settings;
  LeadSheet sheet;
  sheet.title = s.title;
  sheet.style = styleForPattern(s.pattern);
  sheet.key = ((s.key % 12) + 12) % 12;
  const int count = patternCount < 0 ? factoryCount(s.pattern) : patternCount;
  sheet.time = count == 3    ? TimeSignature{3, 4}
               : count == 6  ? TimeSignature{6, 8}
               : count == 12 ? TimeSignature{12, 8}
                             : TimeSignature{4, 4};
  const double quarters = sheet.time.barTicks() / static_cast<double>(kTicksPerQuarter);
  sheet.tempo = static_cast<int>(
      std::lround(quartersForRowTempo(song::tempoOfRow(s.tempoIndex), quarters, count)));

  // Where each cell starts in the written bar: the tick it is struck at.
  std::array<int, 4> cellAt = {0, 12, 24, 36};
  if (sheet.time == TimeSignature{6, 8}) cellAt = {0, 12, 18, 30};  // eighths 1, 3, 4, 6
  if (sheet.time == TimeSignature{12, 8}) cellAt = {0, 18, 36, 54};
  const bool threeBeats = sheet.time == TimeSignature{3, 4};

  const int endBar = std::clamp<int>(s.endBar, 1, song::kBars);
  const int introBars = s.introBars >= 0 && s.introBars < endBar ? s.introBars : 0;
  const int endingBars = s.endingBars > 0 && s.endingBars < endBar - introBars ? s.endingBars : 0;
  for (int b = 0; b < endBar; ++b) {
    Bar bar;
    for (int beat = 0; beat < 4; ++beat) {
      const harmony::ChordCell& cell = song.chart.cells[static_cast<size_t>(b * 4 + beat)];
      if (cell.empty()) continue;
      const std::string name = chordName(cell, ChordSpelling::Symbol, s.relative);
      if (threeBeats && beat == 3) {
        warnings.push_back(
            {b + 1, platform::fillIn(platform::translate(
                                         "Charts", "4つ目のマスの%1は3/4に拍がないので除きました"),
                                     {name})});
        continue;
      }
      bar.chords.push_back(Chord{cell, cellAt[static_cast<size_t>(beat)], name, s.relative});
    }
    if (b == 0 && introBars > 0) {
      bar.section = "Intro";
      bar.sectionKind = SectionKind::Intro;
    } else if (b == introBars && (introBars > 0 || endingBars > 0)) {
      bar.section = "A";
    } else if (endingBars > 0 && b == endBar - endingBars) {
      bar.section = "Ending";
      bar.sectionKind = SectionKind::Ending;
    }
    sheet.bars.push_back(std::move(bar));
  }
  for (int b = endBar; b < song::kBars; ++b) {
    for (int beat = 0; beat < 4; ++beat) {
      if (!song.chart.cells[static_cast<size_t>(b * 4 + beat)].empty()) {
        warnings.push_back(
            {0, platform::fillIn(
                    platform::translate("Charts", "END(%1小節目)より後のコードは書き出しません"),
                    {std::to_string(endBar)})});
        return sheet;
      }
    }
  }
  return sheet;
}

void applyNotes(const ChartNotes& notes, LeadSheet& sheet) {
  if (!notes.composer.empty()) sheet.composer = notes.composer;
  for (const ChartNotes::Section& section : notes.sections) {
    if (section.bar < 0 || static_cast<size_t>(section.bar) >= sheet.bars.size()) continue;
    sheet.bars[static_cast<size_t>(section.bar)].section = section.name;
  }
}

}  // namespace kov::charts
