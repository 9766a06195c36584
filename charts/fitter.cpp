#include "charts/fitter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "charts/chord_name.h"
#include "charts/song_style.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"
#include "song/markers.h"
#include "song/tempo_table.h"

namespace kov::charts {
namespace {

bool contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string meterText(const TimeSignature& t) {
  return std::to_string(t.beats) + "/" + std::to_string(t.beatType);
}

// The meters the chart has bars for.
enum class Meter { Quadruple, Triple, SixEight, TwelveEight, Duple, Other };

Meter meterOf(const TimeSignature& t) {
  if ((t.beats == 4 && t.beatType == 4) || (t.beats == 2 && t.beatType == 2)) {
    return Meter::Quadruple;
  }
  if (t.beats == 3 && t.beatType == 4) return Meter::Triple;
  if (t.beats == 6 && t.beatType == 8) return Meter::SixEight;
  if (t.beats == 12 && t.beatType == 8) return Meter::TwelveEight;
  if (t.beats == 2 && t.beatType == 4) return Meter::Duple;
  return Meter::Other;
}

// Quarters in one chart bar of a song in this meter (2/4 bars go in pairs).
double barQuarters(Meter meter) {
  switch (meter) {
    case Meter::Triple:
    case Meter::SixEight:
      return 3;
    case Meter::TwelveEight:
      return 6;
    default:
      return 4;
  }
}

std::string label(const Chord& chord) {
  return chord.text.empty() ? chordName(chord.cell, ChordSpelling::Symbol, chord.roman)
                            : excerpt(chord.text);
}

}  // namespace

std::vector<int> unrollBars(const LeadSheet& sheet, Warnings& warnings, size_t limit) {
  const auto& bars = sheet.bars;
  const int n = static_cast<int>(bars.size());
  std::vector<int> order;
  if (n == 0) return order;

  // The highest ending number of each run of bars under ending brackets: the
  // pass count of a repeat that ends in them, and the ending played after a
  // jump back.
  std::vector<int> runMax(bars.size(), 0);
  for (int i = 0; i < n;) {
    if (bars[i].endings.empty()) {
      ++i;
      continue;
    }
    int j = i, high = 0;
    for (; j < n && !bars[j].endings.empty(); ++j) {
      for (int e : bars[j].endings) high = std::max(high, e);
    }
    for (int k = i; k < j; ++k) runMax[k] = high;
    i = j;
  }

  int repeatStart = 0;
  int pass = 1;
  bool resuming = false;  // back at repeatStart through a repeat: keep the pass
  bool afterRepeat = false;
  bool jumped = false;  // a D.C. or D.S. has been taken
  JumpTarget target = JumpTarget::End;
  int ending = 0;  // the ending a D.C. al Nth Ending plays
  int i = 0;
  while (i < n) {
    if (order.size() >= limit) break;
    const Bar& bar = bars[i];
    if (bar.repeatStart && !resuming) {
      repeatStart = i;
      pass = 1;
    }
    resuming = false;
    if (bar.endings.empty()) {
      if (afterRepeat && !bar.repeatStart) {
        // A repeat sign without a start goes back to the bar after the last one.
        repeatStart = i;
        pass = 1;
      }
      afterRepeat = false;
    } else {
      const int wanted = !jumped ? pass : target == JumpTarget::Ending ? ending : runMax[i];
      if (!contains(bar.endings, wanted)) {
        if (jumped && target == JumpTarget::Ending) {
          // "al 3rd Ending": from the first ending on, straight to the one named.
          int named = i + 1;
          while (named < n && !contains(bars[named].endings, ending)) ++named;
          if (named < n) {
            i = named;
            continue;
          }
        }
        ++i;
        continue;
      }
    }
    order.push_back(i);

    if (bar.stop) break;
    if (jumped && target == JumpTarget::Fine && bar.fine) break;
    // The named ending is the song's last stretch: it ends where that ending does.
    if (jumped && target == JumpTarget::Ending && contains(bar.endings, ending) &&
        (i + 1 >= n || !contains(bars[i + 1].endings, ending))) {
      break;
    }
    if (jumped && target == JumpTarget::Coda && bar.toCoda) {
      int coda = -1;
      for (int k = i + 1; k < n; ++k) {
        if (bars[k].coda) {
          coda = k;
          break;
        }
      }
      if (coda >= 0) {
        i = coda;
        target = JumpTarget::End;
        continue;
      }
      warnings.push_back(
          {i + 1, platform::translate("Charts", "コーダのない\"To Coda\": そのまま先へ進みます")});
    }
    if (bar.repeatEnd > 0 && !jumped) {
      const int times = std::max(bar.repeatEnd, runMax[i] > 0 ? runMax[i] : 0);
      if (pass < times) {
        ++pass;
        i = repeatStart;
        resuming = true;
        continue;
      }
      afterRepeat = true;
    }
    if (bar.jump != Jump::None && !jumped) {
      jumped = true;
      target = bar.jumpTarget;
      ending = bar.jumpEnding;
      int to = 0;
      if (bar.jump == Jump::DalSegno) {
        to = -1;
        for (int k = 0; k < n; ++k) {
          if (bars[k].segno) {
            to = k;
            break;
          }
        }
        if (to < 0) {
          warnings.push_back(
              {i + 1,
               platform::translate("Charts", "セーニョのないD.S.: 最初の小節から演奏します")});
          to = 0;
        }
      }
      i = to;
      pass = 1;
      repeatStart = to;
      resuming = true;
      continue;
    }
    ++i;
  }
  return order;
}

FitResult fitLeadSheet(const LeadSheet& sheet) {
  FitResult result;
  Warnings& warnings = result.warnings;
  if (sheet.bars.empty()) {
    result.error = platform::translate("Charts", "チャートに小節がありません");
    return result;
  }

  // The meter and section kind in force at every written bar.
  const size_t written = sheet.bars.size();
  std::vector<TimeSignature> meterAt(written);
  std::vector<SectionKind> kindAt(written);
  TimeSignature meter = sheet.time;
  SectionKind kind = SectionKind::Plain;
  for (size_t i = 0; i < written; ++i) {
    const Bar& bar = sheet.bars[i];
    if (bar.time) meter = *bar.time;
    if (!bar.section.empty() || bar.coda) kind = bar.sectionKind;
    meterAt[i] = meter;
    kindAt[i] = kind;
    if (meterOf(meter) == Meter::Other) {
      result.error = platform::fillIn(
          platform::translate(
              "Charts",
              "%1小節目: %2は演奏できません(チャートの小節は4/4, 3/4, 6/8, 12/8, 2/4だけです)"),
          {std::to_string(i + 1), meterText(meter)});
      return result;
    }
  }

  const size_t kLimit = 4096;
  std::vector<int> order = unrollBars(sheet, warnings, kLimit);
  if (order.empty()) {
    // Every bar lies under an ending no pass reaches.
    result.error = platform::translate("Charts", "演奏される小節がひとつもありません");
    return result;
  }
  if (order.size() >= kLimit) {
    warnings.push_back(
        {0, platform::fillIn(
                platform::translate("Charts", "曲の構成が終わりません: %1小節で打ち切ります"),
                {std::to_string(kLimit)})});
  }

  // The song's meter is the one most of its bars are in.
  std::map<Meter, int> meterCount;
  for (int b : order) ++meterCount[meterOf(meterAt[b])];
  Meter songMeter = meterOf(meterAt[order.front()]);
  for (const auto& [m, count] : meterCount) {
    if (count > meterCount[songMeter]) songMeter = m;
  }
  TimeSignature songTime = meterAt[order.front()];
  for (int b : order) {
    if (meterOf(meterAt[b]) == songMeter) {
      songTime = meterAt[b];
      break;
    }
  }

  // Lay the bars into chart bars: each chart bar lists the written bars it
  // holds (two in a 2/4 song) with the cell each chord goes to.
  struct Slot {
    int written;
    int firstCell;  // 0, or 2 for the second half of a 2/4 pair
  };
  std::vector<std::vector<Slot>> chartBars;
  bool openHalf = false;  // the last chart bar holds one 2/4 bar so far
  // A bar stretched or cut is said once a song for each kind, with its bars.
  std::vector<std::pair<std::string, std::vector<int>>> meterSaid;
  auto sayMeter = [&](int bar, std::string text) {
    for (auto& [said, at] : meterSaid) {
      if (said == text) {
        at.push_back(bar);
        return;
      }
    }
    meterSaid.push_back({std::move(text), {bar}});
  };
  for (int b : order) {
    const Meter m = meterOf(meterAt[b]);
    if (songMeter == Meter::Duple && m == Meter::Duple) {
      if (openHalf) {
        chartBars.back().push_back({b, 2});
        openHalf = false;
      } else {
        chartBars.push_back({{b, 0}});
        openHalf = true;
      }
      continue;
    }
    if (openHalf) {
      sayMeter(
          chartBars.back().front().written + 1,
          platform::translate("Charts", "単独の2/4小節に1小節を使い、最後のコードを伸ばします"));
      openHalf = false;
    }
    if (m != songMeter && !(songMeter == Meter::Duple && m == Meter::Quadruple)) {
      if (m == Meter::Duple || barQuarters(m) < barQuarters(songMeter)) {
        sayMeter(b + 1,
                 platform::fillIn(platform::translate(
                                      "Charts", "%1の小節に1小節を使い、最後のコードを伸ばします"),
                                  {meterText(meterAt[b])}));
      } else {
        sayMeter(b + 1, platform::fillIn(platform::translate(
                                             "Charts", "%2の曲の%1の小節は%2の1小節に切り詰めます"),
                                         {meterText(meterAt[b]), meterText(songTime)}));
      }
    }
    chartBars.push_back({{b, 0}});
  }
  for (const auto& [text, at] : meterSaid) {
    warnings.push_back({at.front(), at.size() == 1 ? text
                                                   : platform::fillIn(platform::translate(
                                                                          "Charts", "%1(%2小節目)"),
                                                                      {text, barList(at)})});
  }
  if (openHalf && chartBars.size() > 1) {
    warnings.push_back(
        {chartBars.back().front().written + 1,
         platform::translate("Charts",
                             "最後の単独の2/4小節に1小節を使い、最後のコードを伸ばします")});
  }

  if (chartBars.size() > static_cast<size_t>(song::kBars)) {
    warnings.push_back(
        {0,
         platform::fillIn(platform::translate(
                              "Charts", "通して演奏すると%1小節あります: 最初の72小節を使います"),
                          {std::to_string(chartBars.size())})});
    chartBars.resize(song::kBars);
  }

  // Relative or absolute: the song follows what its chords were written in.
  int romanChords = 0, letterChords = 0;
  for (const auto& slots : chartBars) {
    for (const Slot& slot : slots) {
      for (const Chord& chord : sheet.bars[slot.written].chords) {
        (chord.roman ? romanChords : letterChords)++;
      }
    }
  }
  const bool relative = romanChords > 0 && letterChords == 0;
  const int key = sheet.key.value_or(0);
  if (romanChords > 0 && letterChords > 0) {
    warnings.push_back(
        {0, platform::fillIn(platform::translate(
                                 "Charts", "度数と音名が混在しています: 度数は%1のキーで読みます"),
                             {harmony::PitchName(key, {})})});
  }

  // The section names where each chart bar starts one; a section played
  // again (a repeat, a D.C.) is named again.
  // They are printed and written as the title is: cleaned the same way.
  result.notes.composer = cleanText(sheet.composer, song::kMaxTitleUnits);
  for (size_t c = 0; c < chartBars.size(); ++c) {
    const Bar& first = sheet.bars[static_cast<size_t>(chartBars[c].front().written)];
    if (!first.section.empty() && first.section != kUnnamedSection) {
      result.notes.sections.push_back(
          {static_cast<int>(c), cleanText(first.section, song::kMaxTitleUnits)});
    }
  }

  song::Song& out = result.song;
  // A title is what the song file and the title box hold: no control
  // characters, and no longer than the box takes.
  bool cut = false;
  out.settings.title = cleanText(sheet.title, song::kMaxTitleUnits, &cut);
  if (cut) {
    warnings.push_back(
        {0,
         platform::fillIn(platform::translate("Charts", "曲名が長すぎるので最初の%1文字にしました"),
                          {std::to_string(song::kMaxTitleUnits)})});
  }
  out.settings.relative = relative;
  out.settings.key = static_cast<int16_t>(((key % 12) + 12) % 12);

  for (size_t c = 0; c < chartBars.size(); ++c) {
    for (const Slot& slot : chartBars[c]) {
      const Bar& bar = sheet.bars[slot.written];
      const Meter m = meterOf(meterAt[slot.written]);
      const TimeSignature& t = meterAt[slot.written];
      const int barNumber = slot.written + 1;
      for (const Chord& chord : bar.chords) {
        if (chord.cell.empty()) continue;
        // The chord goes to the cell that is in force when it starts: the
        // player strikes a beat with the cell its tick falls in. A bar of the
        // song's meter fills the 48 ticks of the chart bar; a bar of another
        // meter keeps its quarters beat for beat.
        const int barTicks = std::max(t.barTicks(), 1);
        int tick = 0;
        if (m == Meter::Duple) {
          tick = slot.firstCell * kTicksPerQuarter + chord.at;
        } else if (m == songMeter || t.beatType == 8) {
          tick = chord.at * 48 / barTicks;
        } else {
          tick = chord.at;
        }
        const int cell = std::clamp(tick / kTicksPerQuarter, 0, 3);
        const int unit = std::max(t.beatTicks(), 1);
        if (chord.at % unit != 0 || chord.at >= barTicks) {
          warnings.push_back(
              {barNumber,
               platform::fillIn(platform::translate(
                                    "Charts", "拍から外れた%1はチャートの小節の%2拍目から始めます"),
                                {label(chord), std::to_string(cell + 1)})});
        }
        harmony::ChordCell value = chord.cell;
        if (chord.roman && !relative) {
          value.root = static_cast<uint8_t>((value.root - 1 + key) % 12 + 1);
          if (value.bass != 0) value.bass = static_cast<uint8_t>((value.bass - 1 + key) % 12 + 1);
        }
        harmony::ChordCell& target = out.chart.cells[c * 4 + static_cast<size_t>(cell)];
        if (!target.empty()) {
          warnings.push_back(
              {barNumber,
               platform::fillIn(
                   platform::translate("Charts", "%1を除きました: 小節に空いた拍がありません"),
                   {label(chord)})});
          continue;
        }
        target = value;
      }
    }
  }

  // END on the four-bar grid.
  const int used = static_cast<int>(chartBars.size());
  const int endBar = std::min(song::kBars, (used + 3) / 4 * 4);
  if (endBar != used) {
    warnings.push_back(
        {0, platform::fillIn(
                platform::translate(
                    "Charts",
                    "チャートは%1小節です: ENDを%2小節目に置き、最後のコードをそこまで伸ばします"),
                {std::to_string(used), std::to_string(endBar)})});
  }

  // Intro and ending: the leading and trailing chart bars whose written bars
  // all lie in an intro or an ending section.
  auto barKind = [&](size_t c) {
    SectionKind k = kindAt[chartBars[c].front().written];
    for (const Slot& slot : chartBars[c]) {
      if (kindAt[slot.written] != k) return SectionKind::Plain;
    }
    return k;
  };
  int intro = 0;
  while (intro < used && barKind(static_cast<size_t>(intro)) == SectionKind::Intro) ++intro;
  int ending = 0;
  while (ending < used - intro &&
         barKind(static_cast<size_t>(used - 1 - ending)) == SectionKind::Ending) {
    ++ending;
  }
  if (ending > 0) ending += endBar - used;  // the held bars belong to the ending
  song::Markers markers;
  markers.endBar = static_cast<int16_t>(endBar);
  markers.playTo = static_cast<int16_t>(endBar);
  if (intro > 0) {
    if (intro % 4 == 0 && endBar - intro >= 4) {
      markers.introBars = static_cast<int16_t>(intro);
    } else {
      warnings.push_back(
          {0, platform::fillIn(
                  platform::translate(
                      "Charts",
                      "%1小節のイントロは行の単位に合いません: 毎コーラスの一部として演奏します"),
                  {std::to_string(intro)})});
    }
  }
  if (ending > 0) {
    if (ending % 4 == 0 && endBar - markers.introBars - 2 * ending >= 4) {
      markers.endingBars = static_cast<int16_t>(ending);
    } else {
      warnings.push_back(
          {0, platform::fillIn(platform::translate("Charts",
                                                   "%1小節のエンディングはエンディングの印に合いま"
                                                   "せん: 毎コーラスの一部として演奏します"),
                               {std::to_string(ending)})});
    }
  }
  song::setMarkers(out.settings, markers);

  // Style to pattern; the meter decides when the style cannot.
  int pattern = sheet.style.empty() ? -1 : patternForStyle(sheet.style);
  if (!sheet.style.empty() && pattern < 0) {
    pattern = defaultPatternFor(songTime);
    warnings.push_back(
        {0,
         platform::fillIn(platform::translate(
                              "Charts", "スタイル\"%1\"に合うパターンがありません: %2を使います"),
                          {excerpt(sheet.style), styleForPattern(pattern)})});
  } else if (pattern >= 0 && pattern < 18 && !countFitsMeter(factoryCount(pattern), songTime)) {
    const int chosen = defaultPatternFor(songTime);
    warnings.push_back(
        {0, platform::fillIn(
                platform::translate("Charts", "スタイル\"%1\"は%2を演奏しません: %3を使います"),
                {excerpt(sheet.style), meterText(songTime), styleForPattern(chosen)})});
    pattern = chosen;
  } else if (pattern < 0) {
    pattern = defaultPatternFor(songTime);
  }
  out.settings.pattern = static_cast<int16_t>(pattern);

  // Tempo: the row whose bar lasts as long as the chart's bar.
  if (sheet.tempo && *sheet.tempo > 0) {
    const double rowTempo =
        rowTempoForQuarters(*sheet.tempo, barQuarters(songMeter), factoryCount(pattern));
    const int row = song::nearestTempoRow(rowTempo);
    out.settings.tempoIndex = static_cast<int16_t>(row);
    if (std::abs(rowTempo - song::tempoOfRow(row)) > 0.5) {
      warnings.push_back(
          {0, platform::fillIn(
                  platform::translate("Charts", "テンポ%1はテンポ%2で演奏します"),
                  {std::to_string(*sheet.tempo), std::to_string(song::tempoOfRow(row))})});
    }
  } else {
    out.settings.tempoIndex = static_cast<int16_t>(song::nearestTempoRow(120));
  }
  return result;
}

}  // namespace kov::charts
