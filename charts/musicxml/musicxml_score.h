#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "charts/chart_formats.h"
#include "charts/musicxml/musicxml_chord.h"

namespace kov::charts {

// What the chart takes from a MusicXML score, measure by measure, before it
// becomes a lead sheet: the chords with their positions and the marks that
// decide the order of the bars.

struct XmlHarmony {
  double quarters = 0;   // from the start of the bar, in quarter notes
  XmlChord chord;        // a scale degree (<numeral>) is named in its key
  bool numeral = false;  // written as a scale degree
};

// Something the reading left out or could not place; bar is the 1-based
// position of the measure in the part, 0 for the whole score.
struct XmlNote {
  int bar = 0;
  std::string text;
};

struct XmlBar {
  std::string number;  // the measure's number attribute, for messages
  int beats = 4;       // time signature in force
  int beatType = 4;
  double lengthBeats = 4;  // as filled: a pickup bar is shorter
  bool implicit = false;   // a pickup or a bar split by a repeat: not counted
  std::vector<XmlHarmony> harmonies;

  bool repeatStart = false;
  int repeatEndTimes = 0;          // 0: no repeat ends here; else how often the passage plays
  std::vector<int> endingNumbers;  // a volta starts here for these passes
  bool endingStop = false;         // a volta ends with this bar

  bool segno = false;
  bool coda = false;  // the coda starts here
  bool toCoda = false;
  bool daCapo = false;
  bool dalSegno = false;
  bool fine = false;
  std::string jumpWords;           // the words of a D.C. or D.S., "D.S. al Coda"
  std::string rehearsal;           // section label, "A", "Intro"...
  std::vector<std::string> words;  // other directions, as written
  double tempo = 0;                // quarter notes a minute set here; 0: none
};

struct XmlScore {
  std::string title;
  std::string composer;
  bool hasKey = false;
  int fifths = 0;  // key signature: sharps > 0, flats < 0
  bool minor = false;
  std::string style;  // the first plain words over the first bar
  // Set by this program for a song whose chords are degrees of its key: the
  // score names them in letters, so notation programs show the real chords.
  bool degreesMark = false;
  std::vector<XmlBar> bars;
  std::vector<XmlNote> notes;
};

// The identification field of that mark.
inline constexpr std::string_view kDegreesField = "kov-relative";

// An .mxl entry is unpacked no further than a score file may be long, so a
// small archive cannot unpack into a large score.
inline constexpr size_t kMaxMxlScoreBytes = kChartMaxBytes;

// Reads a score from .musicxml/.xml bytes or an .mxl archive. Returns false
// with `message` set when the bytes are not a score the chart can use.
bool parseMusicXml(std::string_view bytes, XmlScore& score, std::string& message);

}  // namespace kov::charts
