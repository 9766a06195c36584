#include "charts/musicxml/musicxml_reader.h"

#include <algorithm>
#include <cmath>

#include "charts/chord_name.h"
#include "charts/musicxml/musicxml_score.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

// Texts go into song titles and messages: broken UTF-8 and control
// characters become "?", and a line is cut at 200 bytes.
std::string cleanText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size() && out.size() < 200;) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = utf8SequenceAt(s, i);
    const bool ok = n != 0 && (n > 1 || c >= 0x20) && c != 0x7F;
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int degreeOf(int pitchClass, int key) {
  return ((pitchClass - key) % 12 + 12) % 12;
}

SectionKind sectionKindOf(const std::string& name) {
  const std::string n = lowerAscii(name);
  if (n.find("intro") != std::string::npos) return SectionKind::Intro;
  if (n.find("ending") != std::string::npos || n.find("outro") != std::string::npos) {
    return SectionKind::Ending;
  }
  return SectionKind::Plain;
}

// The cell of one harmony. The kind "other" and kinds outside the standard
// are read from the text the file prints, when the chord-name reader knows it.
CellFromXml cellOf(const XmlChord& chord) {
  CellFromXml mapped = cellFromXmlChord(chord);
  if ((mapped.unknownKind || chord.kind == "other") && !chord.kindText.empty() && chord.root >= 0) {
    if (const auto parsed = parseChordName("C" + chord.kindText)) {
      harmony::ChordCell cell = parsed->cell;
      cell.root = mapped.cell.root;
      cell.bass = mapped.cell.bass;
      mapped.cell = cell;
      mapped.exact = parsed->approximation.empty();
      mapped.unknownKind = false;
    }
  }
  return mapped;
}

struct Converter {
  const XmlScore& score;
  ReadResult& result;
  LeadSheet sheet;
  void warn(int bar, std::string text) {
    Warning w;
    w.bar = bar;
    w.text = std::move(text);
    result.warnings.push_back(std::move(w));
  }

  void chordsOf(const XmlBar& xbar, int barNo, const TimeSignature& time, Bar& bar) {
    const int barTicks = time.barTicks();
    for (const XmlHarmony& h : xbar.harmonies) {
      const std::string text = cleanText(describeXmlChord(h.chord));
      const CellFromXml mapped = cellOf(h.chord);
      if (mapped.noChord) {
        warn(barNo, platform::translate("Charts", "N.C.は入れられません: 前のコードが続きます"));
        continue;
      }
      if (mapped.unknownKind) {
        warn(barNo, platform::fillIn(
                        platform::translate(
                            "Charts",
                            "コードの種類\"%1\"は分かりません: %2はメジャーコードとして読みます"),
                        {h.chord.kind.substr(0, 30), text}));
      }
      const double exactTicks = h.quarters * kTicksPerQuarter;
      const long long at = std::llround(exactTicks);
      if (barTicks > 0 && at >= barTicks) {
        warn(barNo, platform::fillIn(
                        platform::translate("Charts", "%1は小節の終わりより後にあるので除きました"),
                        {text}));
        continue;
      }
      if (std::abs(exactTicks - static_cast<double>(at)) > 1e-6) {
        warn(barNo,
             platform::fillIn(
                 platform::translate("Charts", "%1を最も近い4分音符の12分の1の位置へ動かしました"),
                 {text}));
      }
      Chord chord;
      chord.cell = canonicalCell(mapped.cell);
      if (h.numeral || score.degreesMark) {
        // Degrees count from the song's key, whatever key a numeral named.
        chord.roman = true;
        const int key = sheet.key.value_or(0);
        chord.cell.root = static_cast<uint8_t>(degreeOf(chord.cell.root - 1, key) + 1);
        if (chord.cell.bass != 0) {
          chord.cell.bass = static_cast<uint8_t>(degreeOf(chord.cell.bass - 1, key) + 1);
        }
      }
      chord.at = static_cast<int>(at);
      chord.text = text;
      if (!mapped.exact && !mapped.unknownKind) {
        result.warnings.push_back(becameWarning(barNo,
                                                platform::translate("Charts", "%1は%2にしました"),
                                                {text, {}}, 1, chord.cell, chord.roman));
      }
      if (!bar.chords.empty() && bar.chords.back().at == chord.at) {
        if (canonicalCell(bar.chords.back().cell) != canonicalCell(chord.cell)) {
          warn(barNo,
               platform::fillIn(
                   platform::translate("Charts", "同じ位置にコードが2つあります: %1を除きました"),
                   {text}));
        }
        continue;
      }
      bar.chords.push_back(std::move(chord));
    }
  }

  JumpTarget targetOf(const XmlBar& xbar) const {
    if (namedEndingOf(xbar.jumpWords) != 0) return JumpTarget::Ending;
    if (xbar.jumpWords.find("al coda") != std::string::npos) return JumpTarget::Coda;
    if (xbar.jumpWords.find("al fine") != std::string::npos) return JumpTarget::Fine;
    // Words that name no end: the jump plays on to the end of the chart.
    if (!xbar.jumpWords.empty()) return JumpTarget::End;
    if (anyToCoda) return JumpTarget::Coda;
    if (anyFine) return JumpTarget::Fine;
    return JumpTarget::End;
  }
  // Whether any bar holds a To Coda or a Fine, found once: every jump asks.
  bool anyToCoda = false;
  bool anyFine = false;

  void run() {
    sheet.title = cleanText(score.title);
    sheet.composer = cleanText(score.composer);
    sheet.style = cleanText(score.style);
    if (score.hasKey) {
      sheet.key = ((score.fifths * 7) % 12 + 12 + (score.minor ? 9 : 0)) % 12;
      sheet.minorKey = score.minor;
    }
    for (const XmlBar& b : score.bars) {
      anyToCoda = anyToCoda || b.toCoda;
      anyFine = anyFine || b.fine;
    }
    std::vector<int> endings;  // the volta in force
    std::optional<TimeSignature> previous;
    bool tempoSet = false;
    for (size_t i = 0; i < score.bars.size(); ++i) {
      const XmlBar& x = score.bars[i];
      const int barNo = static_cast<int>(i) + 1;
      const TimeSignature time{x.beats, x.beatType};
      if (x.implicit && x.lengthBeats < x.beats) {
        if (x.harmonies.empty()) {
          warn(barNo,
               platform::fillIn(platform::translate("Charts", "コードのない短い小節%1を除きました"),
                                {x.number}));
          continue;
        }
        warn(barNo,
             platform::fillIn(platform::translate("Charts", "短い小節%1を1小節として読みます"),
                              {x.number}));
      }
      Bar bar;
      if (!previous) {
        sheet.time = time;
      } else if (*previous != time) {
        bar.time = time;
      }
      previous = time;
      chordsOf(x, barNo, time, bar);
      if (!x.rehearsal.empty()) {
        bar.section = cleanText(x.rehearsal);
        bar.sectionKind = sectionKindOf(bar.section);
      }
      bar.repeatStart = x.repeatStart;
      bar.repeatEnd = x.repeatEndTimes;
      if (!x.endingNumbers.empty()) endings = x.endingNumbers;
      bar.endings = endings;
      if (x.endingStop) endings.clear();
      bar.segno = x.segno;
      bar.coda = x.coda;
      bar.toCoda = x.toCoda;
      bar.fine = x.fine;
      if (x.daCapo || x.dalSegno) {
        bar.jump = x.dalSegno ? Jump::DalSegno : Jump::DaCapo;
        bar.jumpTarget = targetOf(x);
        bar.jumpEnding = namedEndingOf(x.jumpWords);
      }
      if (x.tempo > 0) {
        const int bpm = static_cast<int>(std::lround(x.tempo));
        if (!tempoSet) {
          sheet.tempo = bpm;
          tempoSet = true;
        } else if (bpm != sheet.tempo) {
          warn(barNo, platform::fillIn(
                          platform::translate(
                              "Charts", "テンポが%1に変わります: チャートは最初のテンポのままです"),
                          {std::to_string(bpm)}));
        }
      }
      sheet.bars.push_back(std::move(bar));
    }
    for (const XmlNote& n : score.notes) warn(n.bar, n.text);
    // In the order of the bars, the song's own first.
    // A count of the warnings left out stays last.
    std::stable_sort(result.warnings.begin(), result.warnings.end(),
                     [](const Warning& a, const Warning& b) {
                       return std::pair(a.more != 0, a.bar) < std::pair(b.more != 0, b.bar);
                     });
  }
};

}  // namespace

ReadResult readMusicXml(std::string_view bytes) {
  ReadResult result;
  XmlScore score;
  std::string message;
  if (!parseMusicXml(bytes, score, message)) {
    result.error = "MusicXML: " + message;
    return result;
  }
  Converter converter{score, result, {}};
  converter.run();
  bool anyChord = false;
  for (const Bar& bar : converter.sheet.bars) anyChord = anyChord || !bar.chords.empty();
  if (!anyChord) {
    result.warnings.clear();
    result.error =
        platform::translate("Charts", "MusicXML: チャートに入れられるコードが楽譜にありません");
    return result;
  }
  result.songs.push_back(std::move(converter.sheet));
  return result;
}

}  // namespace kov::charts
