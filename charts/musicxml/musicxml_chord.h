#pragma once

#include <string>
#include <vector>

#include "harmony/chord_cell.h"

namespace kov::charts {

// One <degree> of a <harmony>: a chord step added, altered or taken away.
struct XmlDegree {
  enum class Type { Add, Alter, Subtract };
  int value = 0;  // the chord step: 9 for a ninth
  int alter = 0;  // semitones
  Type type = Type::Add;
  friend bool operator==(const XmlDegree&, const XmlDegree&) = default;
};

// The chord of one <harmony>, as the file spells it. Pitch classes are 0..11
// above C; -1 where the element is missing.
struct XmlChord {
  int root = -1;
  std::string kind;      // the kind value: "dominant", "minor-seventh", ...
  std::string kindText;  // the kind's text attribute, how the file prints it
  std::vector<XmlDegree> degrees;
  int bass = -1;
  int inversion = 0;  // 1: third in the bass, 2: fifth, 3: seventh
};

// What a chord became. `exact` is false when the cell sounds other notes than
// the chord named (a power chord gains a third, a dim7 loses its seventh...);
// `noChord` marks the kind "none" (N.C.), which no cell holds.
struct CellFromXml {
  harmony::ChordCell cell;
  bool exact = true;
  bool noChord = false;
  bool unknownKind = false;
};

// Maps a chord to the nearest cell. A chord with no root (a numeral the
// caller could not resolve) gives an empty, inexact cell.
CellFromXml cellFromXmlChord(const XmlChord& chord);

// How the writer spells a cell's quality: a kind value, a text attribute in
// the chart's own spelling ("m7(9)") and the degrees the kind does not hold.
// Root and bass are the caller's.
struct XmlQuality {
  std::string kind;
  std::string text;
  std::vector<XmlDegree> degrees;
};
XmlQuality xmlQualityOf(const harmony::ChordCell& cell);

// Every kind value of the standard, for tests and documentation.
const std::vector<std::string>& xmlKindValues();

// A short readable name of a chord as the file has it, for warnings:
// "Csus2", "C(power)", "Bb7(add b9)/F".
std::string describeXmlChord(const XmlChord& chord);

}  // namespace kov::charts
