#include "charts/musicxml/musicxml_writer.h"

#include <array>
#include <cmath>
#include <string_view>

#include "charts/musicxml/musicxml_chord.h"
#include "charts/musicxml/musicxml_score.h"
#include "charts/musicxml/mxl_archive.h"
#include "charts/text_util.h"

namespace kov::charts {
namespace {

// Text for element content and attribute values: markup characters escaped,
// characters XML 1.0 cannot hold and broken UTF-8 replaced by "?".
std::string escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!appendMarkupEscape(char(c), out)) {
        out += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? '?' : char(c);
      }
      ++i;
      continue;
    }
    const size_t n = utf8SequenceAt(s, i);
    if (n != 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

// Key signatures of the major keys by tonic, flats for the black keys.
constexpr std::array<int, 12> kFifthsOfMajor = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};

int fifthsOf(int tonic, bool minor) {
  return kFifthsOfMajor[static_cast<size_t>(((tonic + (minor ? 3 : 0)) % 12 + 12) % 12)];
}

struct Spelt {
  char step;
  int alter;
};

Spelt spell(int pitchClass, bool sharps) {
  static constexpr std::array<Spelt, 12> kFlats = {{{'C', 0},
                                                    {'D', -1},
                                                    {'D', 0},
                                                    {'E', -1},
                                                    {'E', 0},
                                                    {'F', 0},
                                                    {'G', -1},
                                                    {'G', 0},
                                                    {'A', -1},
                                                    {'A', 0},
                                                    {'B', -1},
                                                    {'B', 0}}};
  static constexpr std::array<Spelt, 12> kSharps = {{{'C', 0},
                                                     {'C', 1},
                                                     {'D', 0},
                                                     {'D', 1},
                                                     {'E', 0},
                                                     {'F', 0},
                                                     {'F', 1},
                                                     {'G', 0},
                                                     {'G', 1},
                                                     {'A', 0},
                                                     {'A', 1},
                                                     {'B', 0}}};
  const auto pc = static_cast<size_t>((pitchClass % 12 + 12) % 12);
  return sharps ? kSharps[pc] : kFlats[pc];
}

std::string noteType(int ticks) {
  switch (ticks) {
    case 48:
      return "whole";
    case 24:
      return "half";
    case 12:
      return "quarter";
    case 6:
      return "eighth";
    case 3:
      return "16th";
    default:
      return "quarter";
  }
}

class Writer {
 public:
  explicit Writer(const LeadSheet& sheet) : sheet_(sheet) {
    key_ = sheet.key.value_or(0);
    sharps_ = sheet.key && fifthsOf(key_, sheet.minorKey) > 0;
    // Degrees are written in the letters of the key, so notation programs
    // show the chords, and marked so they read back as degrees. A sheet that
    // mixes both is written in letters: the same chords to the ear.
    bool anyChord = false;
    degrees_ = true;
    for (const Bar& bar : sheet.bars) {
      for (const Chord& chord : bar.chords) {
        anyChord = true;
        degrees_ = degrees_ && chord.roman;
      }
    }
    degrees_ = degrees_ && anyChord;
  }

  std::string run() {
    // Every element written exists since version 3.1, which more notation
    // programs check files against than 4.0.
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ +=
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n";
    out_ += "<score-partwise version=\"3.1\">\n";
    header();
    out_ += "  <part id=\"P1\">\n";
    TimeSignature time = sheet_.time;
    for (size_t i = 0; i < sheet_.bars.size(); ++i) {
      const Bar& bar = sheet_.bars[i];
      const bool meterChanges = i > 0 && bar.time && *bar.time != time;
      if (bar.time) time = *bar.time;
      measure(i, bar, time, i == 0 || meterChanges);
    }
    // A part holds at least one measure; a sheet without bars gets an empty one.
    if (sheet_.bars.empty()) measure(0, Bar{}, time, true);
    out_ += "  </part>\n</score-partwise>\n";
    return std::move(out_);
  }

 private:
  void line(int indent, std::string_view text) {
    out_.append(static_cast<size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  void header() {
    if (!sheet_.title.empty()) {
      line(1, "<work>");
      line(2, "<work-title>" + escaped(sheet_.title) + "</work-title>");
      line(1, "</work>");
    }
    line(1, "<identification>");
    if (!sheet_.composer.empty()) {
      line(2, "<creator type=\"composer\">" + escaped(sheet_.composer) + "</creator>");
    }
    line(2, "<encoding>");
    line(3, "<software>KOV</software>");
    line(2, "</encoding>");
    if (degrees_) {
      line(2, "<miscellaneous>");
      line(3, "<miscellaneous-field name=\"" + std::string(kDegreesField) +
                  "\">yes</miscellaneous-field>");
      line(2, "</miscellaneous>");
    }
    line(1, "</identification>");
    if (!sheet_.title.empty()) {
      line(1, "<credit page=\"1\">");
      line(2, "<credit-type>title</credit-type>");
      line(2, "<credit-words justify=\"center\" valign=\"top\">" + escaped(sheet_.title) +
                  "</credit-words>");
      line(1, "</credit>");
    }
    line(1, "<part-list>");
    line(2, "<score-part id=\"P1\">");
    line(3, "<part-name>Chords</part-name>");
    // Notation programs want an instrument for every part; the chords are
    // played on a piano (General MIDI program 1, counted from 1 here).
    line(3, "<score-instrument id=\"P1-I1\">");
    line(4, "<instrument-name>Piano</instrument-name>");
    line(3, "</score-instrument>");
    line(3, "<midi-instrument id=\"P1-I1\">");
    line(4, "<midi-channel>1</midi-channel>");
    line(4, "<midi-program>1</midi-program>");
    line(3, "</midi-instrument>");
    line(2, "</score-part>");
    line(1, "</part-list>");
  }

  void direction(std::string_view types, std::string_view sound) {
    line(3, "<direction placement=\"above\">");
    out_ += types;
    if (!sound.empty()) line(4, sound);
    line(3, "</direction>");
  }

  static std::string directionType(std::string_view content) {
    return "        <direction-type>\n          " + std::string(content) +
           "\n        </direction-type>\n";
  }

  void attributes(const TimeSignature& time, bool first) {
    line(3, "<attributes>");
    if (first) {
      line(4, "<divisions>" + std::to_string(kTicksPerQuarter) + "</divisions>");
      if (sheet_.key) {
        line(4, "<key>");
        line(5, "<fifths>" + std::to_string(fifthsOf(key_, sheet_.minorKey)) + "</fifths>");
        line(5, std::string("<mode>") + (sheet_.minorKey ? "minor" : "major") + "</mode>");
        line(4, "</key>");
      }
    }
    line(4, "<time>");
    line(5, "<beats>" + std::to_string(time.beats) + "</beats>");
    line(5, "<beat-type>" + std::to_string(time.beatType) + "</beat-type>");
    line(4, "</time>");
    if (first) {
      line(4, "<clef>");
      line(5, "<sign>G</sign>");
      line(5, "<line>2</line>");
      line(4, "</clef>");
    }
    line(3, "</attributes>");
  }

  void tempo() {
    if (!sheet_.tempo || *sheet_.tempo <= 0) return;
    const std::string bpm = std::to_string(*sheet_.tempo);
    direction(directionType("<metronome>\n            <beat-unit>quarter</beat-unit>\n"
                            "            <per-minute>" +
                            bpm + "</per-minute>\n          </metronome>"),
              "<sound tempo=\"" + bpm + "\"/>");
  }

  void harmony(const Chord& chord, int offset) {
    harmony::ChordCell cell = chord.cell;
    const int shift = chord.roman ? key_ : 0;
    const int root = (cell.root - 1 + shift) % 12;
    const int bass = cell.bass == 0 ? -1 : (cell.bass - 1 + shift) % 12;
    const XmlQuality q = xmlQualityOf(cell);
    line(3, "<harmony>");
    const Spelt r = spell(root, sharps_);
    line(4, "<root>");
    line(5, std::string("<root-step>") + r.step + "</root-step>");
    if (r.alter != 0) line(5, "<root-alter>" + std::to_string(r.alter) + "</root-alter>");
    line(4, "</root>");
    line(4, "<kind text=\"" + escaped(q.text) + "\">" + q.kind + "</kind>");
    if (bass >= 0) {
      const Spelt b = spell(bass, sharps_);
      line(4, "<bass>");
      line(5, std::string("<bass-step>") + b.step + "</bass-step>");
      if (b.alter != 0) line(5, "<bass-alter>" + std::to_string(b.alter) + "</bass-alter>");
      line(4, "</bass>");
    }
    for (const XmlDegree& d : q.degrees) {
      // The kind's text already shows these; the degrees are there for playback.
      line(4, "<degree print-object=\"no\">");
      line(5, "<degree-value>" + std::to_string(d.value) + "</degree-value>");
      line(5, "<degree-alter>" + std::to_string(d.alter) + "</degree-alter>");
      line(5, std::string("<degree-type>") +
                  (d.type == XmlDegree::Type::Add     ? "add"
                   : d.type == XmlDegree::Type::Alter ? "alter"
                                                      : "subtract") +
                  "</degree-type>");
      line(4, "</degree>");
    }
    if (offset != 0) line(4, "<offset>" + std::to_string(offset) + "</offset>");
    line(3, "</harmony>");
  }

  void slash(int ticks) {
    line(3, "<note>");
    // The middle line's B as the key signature has it, so that no bar of a
    // flat key needs a natural sign.
    const int fifths = sheet_.key ? fifthsOf(key_, sheet_.minorKey) : 0;
    const int alter = fifths <= -1 ? -1 : 0;  // B is sharp in no key the writer spells
    line(4, "<pitch>");
    line(5, "<step>B</step>");
    if (alter != 0) line(5, "<alter>" + std::to_string(alter) + "</alter>");
    line(5, "<octave>4</octave>");
    line(4, "</pitch>");
    line(4, "<duration>" + std::to_string(ticks) + "</duration>");
    line(4, "<voice>1</voice>");
    line(4, "<type>" + noteType(ticks) + "</type>");
    line(4, "<stem>none</stem>");
    line(4, "<notehead>slash</notehead>");
    line(3, "</note>");
  }

  static std::string endingNumbers(const std::vector<int>& endings) {
    std::string s;
    for (int n : endings) {
      if (!s.empty()) s += ", ";
      s += std::to_string(n);
    }
    return s;
  }

  void measure(size_t index, const Bar& bar, const TimeSignature& time, bool attrs) {
    line(2, "<measure number=\"" + std::to_string(index + 1) + "\">");
    const Bar* before = index > 0 ? &sheet_.bars[index - 1] : nullptr;
    const Bar* after = index + 1 < sheet_.bars.size() ? &sheet_.bars[index + 1] : nullptr;
    const bool endingStarts = !bar.endings.empty() && (!before || before->endings != bar.endings);
    const bool endingEnds = !bar.endings.empty() && (!after || after->endings != bar.endings);
    if (bar.repeatStart || endingStarts) {
      line(3, "<barline location=\"left\">");
      if (bar.repeatStart) line(4, "<bar-style>heavy-light</bar-style>");
      if (endingStarts) {
        line(4, "<ending number=\"" + endingNumbers(bar.endings) + "\" type=\"start\">" +
                    endingNumbers(bar.endings) + ".</ending>");
      }
      if (bar.repeatStart) line(4, "<repeat direction=\"forward\"/>");
      line(3, "</barline>");
    }
    if (attrs) attributes(time, index == 0);
    if (index == 0) {
      if (!sheet_.style.empty()) {
        direction(directionType("<words>" + escaped(sheet_.style) + "</words>"), "");
      }
      tempo();
    }
    std::string section = bar.section;
    if (section.empty() && bar.sectionKind == SectionKind::Intro) section = "Intro";
    if (section.empty() && bar.sectionKind == SectionKind::Ending) section = "Ending";
    if (!section.empty())
      direction(directionType("<rehearsal>" + escaped(section) + "</rehearsal>"), "");
    if (bar.segno) direction(directionType("<segno/>"), "<sound segno=\"segno\"/>");
    if (bar.coda) direction(directionType("<coda/>"), "<sound coda=\"coda\"/>");

    const int beat = time.beatTicks() > 0 ? time.beatTicks() : kTicksPerQuarter;
    const int beats = time.beats > 0 ? time.beats : 4;
    size_t next = 0;
    for (int b = 0; b < beats; ++b) {
      const int start = b * beat;
      const bool lastBeat = b + 1 == beats;
      while (next < bar.chords.size() && (lastBeat || bar.chords[next].at < start + beat)) {
        const Chord& chord = bar.chords[next++];
        if (chord.cell.root != 0) harmony(chord, chord.at - start);
      }
      slash(beat);
    }

    if (bar.toCoda) {
      direction(directionType("<words>To Coda</words>"), "<sound tocoda=\"coda\"/>");
    }
    if (bar.fine) direction(directionType("<words>Fine</words>"), "<sound fine=\"yes\"/>");
    if (bar.jump != Jump::None) {
      std::string words = bar.jump == Jump::DaCapo ? "D.C." : "D.S.";
      if (bar.jumpTarget == JumpTarget::Fine) words += " al Fine";
      if (bar.jumpTarget == JumpTarget::Coda) words += " al Coda";
      if (bar.jumpTarget == JumpTarget::Ending && bar.jumpEnding > 0) {
        static constexpr const char* kOrdinal[] = {"", "1st", "2nd", "3rd"};
        words += " al " +
                 (bar.jumpEnding <= 3 ? std::string(kOrdinal[bar.jumpEnding])
                                      : std::to_string(bar.jumpEnding) + "th") +
                 " Ending";
      }
      direction(directionType("<words>" + words + "</words>"), bar.jump == Jump::DaCapo
                                                                   ? "<sound dacapo=\"yes\"/>"
                                                                   : "<sound dalsegno=\"segno\"/>");
    }
    if (bar.repeatEnd > 0 || endingEnds) {
      line(3, "<barline location=\"right\">");
      if (bar.repeatEnd > 0) line(4, "<bar-style>light-heavy</bar-style>");
      if (endingEnds) {
        // A last ending that is not repeated stays open at its end.
        const char* type = bar.repeatEnd > 0 ? "stop" : "discontinue";
        line(4, "<ending number=\"" + endingNumbers(bar.endings) + "\" type=\"" + type + "\"/>");
      }
      if (bar.repeatEnd > 0) {
        line(4, "<repeat direction=\"backward\"" +
                    (bar.repeatEnd != 2 ? " times=\"" + std::to_string(bar.repeatEnd) + "\"" : "") +
                    "/>");
      }
      line(3, "</barline>");
    }
    line(2, "</measure>");
  }

  const LeadSheet& sheet_;
  std::string out_;
  int key_ = 0;
  bool sharps_ = false;
  bool degrees_ = false;
};

}  // namespace

std::string writeMusicXml(const LeadSheet& sheet) {
  return Writer(sheet).run();
}

bool writeMxl(const LeadSheet& sheet, std::string& bytes, std::string& error) {
  return packMxlScore(writeMusicXml(sheet), bytes, error);
}

}  // namespace kov::charts
