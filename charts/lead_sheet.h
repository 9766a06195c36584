#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harmony/chord_cell.h"

namespace kov::charts {

// Positions inside a bar are counted in ticks of the quarter note, twelve to
// the quarter as the player counts them: an eighth is 6, a triplet eighth 4,
// a sixteenth 3. Readers round finer positions to this grid and say so.
inline constexpr int kTicksPerQuarter = 12;

// Something a reader, the fitter or a writer could not carry over exactly.
// Nothing is approximated without one: the command line prints them, the
// window lists them once in a message box.
struct Warning {
  int bar = 0;  // bar of the source chart, 1-based; 0 when it concerns the whole song
  std::string text;
  int song = 0;  // the song's number in a playlist, 1-based; 0 for a file of one song
  // Not 0: this one stands for so many warnings of the song left out.
  size_t more = 0;
  // What a chord became, kept as a chord beside the text, so that a view
  // that names chords its own way (another instrument, Roman degrees) can
  // say it as its chart shows it: the text is `pattern` filled with `args`,
  // the chord's name at `args[at]`.
  struct Became {
    std::string pattern;
    std::vector<std::string> args;
    size_t at = 0;
    harmony::ChordCell cell;
    bool roman = false;  // the cell counts degrees from the song's key
    friend bool operator==(const Became&, const Became&) = default;
  };
  std::optional<Became> became = std::nullopt;
  friend bool operator==(const Warning&, const Warning&) = default;
};

// Names a warning's chord: the cell and whether it counts degrees.
using ChordNamer = std::function<std::string(const harmony::ChordCell&, bool roman)>;

// A warning about a chord that became `cell`: its text names the chord at
// concert pitch, as the command line says it.
Warning becameWarning(int bar, std::string pattern, std::vector<std::string> args, size_t at,
                      const harmony::ChordCell& cell, bool roman, int song = 0);

// A song says at most this many warnings; the rest are counted in one more.
inline constexpr size_t kWarningsPerSong = 20;

// The warnings of a reading, at most kWarningsPerSong to a song and then one
// that counts the rest ("and N more"), so that a file of a million bad
// chords costs neither a million lines nor their memory.
class Warnings {
 public:
  Warnings() = default;
  Warnings(std::initializer_list<Warning> list) {
    for (const Warning& w : list) push_back(w);
  }
  // A count of left-out warnings joins the song's own count.
  void push_back(Warning w);
  void append(const Warnings& other) {
    for (const Warning& w : other) push_back(w);
  }
  void clear() { *this = Warnings(); }

  using iterator = std::vector<Warning>::iterator;
  using const_iterator = std::vector<Warning>::const_iterator;
  iterator begin() { return list_.begin(); }
  iterator end() { return list_.end(); }
  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const Warning& operator[](size_t i) const { return list_[i]; }
  const Warning& front() const { return list_.front(); }
  const Warning& back() const { return list_.back(); }
  friend bool operator==(const Warnings& a, const Warnings& b) { return a.list_ == b.list_; }

 private:
  std::vector<Warning> list_;
  std::map<int, size_t> said_;     // warnings kept, by song
  std::map<int, size_t> countAt_;  // where a song's count of the rest stands
};

// "bar 5: Cdim7 became Cdim", "song 2: bar 5: ..." in a playlist, or the
// text alone; "and N more" for a count of the rest. With `name`, a chord the
// warning carries is named by it instead of as the text has it.
std::string describe(const Warning& warning, const ChordNamer& name = {});

struct TimeSignature {
  int beats = 4;     // numerator
  int beatType = 4;  // denominator: 2, 4, 8 ...
  // Length of a bar in ticks; 0 for a denominator the tick grid cannot hold.
  int barTicks() const;
  // Ticks of one counted beat (a quarter in x/4, an eighth in x/8).
  int beatTicks() const;
  friend bool operator==(const TimeSignature&, const TimeSignature&) = default;
};

struct Chord {
  harmony::ChordCell cell;  // root and bass are degrees when `roman`
  int at = 0;               // ticks from the start of the bar
  std::string text;         // as the source spelt it, for the warnings
  bool roman = false;       // written as a degree: root and bass count from the key
  friend bool operator==(const Chord&, const Chord&) = default;
};

// What the name of a section says about its place in the song.
enum class SectionKind { Plain, Intro, Ending };

// The name a reader gives a section the chart starts without naming it (a
// ChordPro grid with no label): it ends the section before, and is no name
// to show.
inline constexpr std::string_view kUnnamedSection = "grid";

// Jumps written at the end of a bar.
enum class Jump { None, DaCapo, DalSegno };
// Where a jump plays on to: the end of the chart, a fine, a coda, or the
// ending of the number `Bar::jumpEnding`, with which the song ends.
enum class JumpTarget { End, Fine, Coda, Ending };

// One written bar of a lead sheet, in the order of the page: repeats,
// endings and jumps are marks on the bars; the fitter unrolls them.
struct Bar {
  std::vector<Chord> chords;          // in order of `at`
  std::optional<TimeSignature> time;  // a meter that starts with this bar
  std::string section;                // a rehearsal mark or section name that starts here
  SectionKind sectionKind = SectionKind::Plain;
  bool repeatStart = false;  // "|:" before this bar
  int repeatEnd = 0;         // ":|" after this bar: total number of passes, 0 none
  std::vector<int> endings;  // the passes this bar is played in (a volta); empty: all
  bool segno = false;        // the segno sign stands on this bar
  bool coda = false;         // the coda section starts with this bar
  bool toCoda = false;       // after a jump back, go to the coda at the end of this bar
  bool fine = false;         // after a jump back, the song ends with this bar
  Jump jump = Jump::None;    // D.C. / D.S. at the end of this bar
  JumpTarget jumpTarget = JumpTarget::End;
  int jumpEnding = 0;  // JumpTarget::Ending: "D.C. al 3rd Ending" takes ending 3
  bool stop = false;   // the performance ends with this bar
  friend bool operator==(const Bar&, const Bar&) = default;
};

// A chord chart as the other programs keep it: one song, bars with chords
// at positions, the meter and the marks of its form, and the song's facts.
struct LeadSheet {
  std::string title;
  std::string composer;
  std::string style;       // free text: "Medium Swing", "Bossa Nova" ...
  std::optional<int> key;  // pitch class of the tonic, 0 = C
  bool minorKey = false;
  std::optional<int> tempo;  // quarter notes per minute
  TimeSignature time;        // meter of the first bar (a bar's own `time` overrides)
  std::vector<Bar> bars;
  friend bool operator==(const LeadSheet&, const LeadSheet&) = default;
};

// A reader's answer: the songs (a playlist holds many), the warnings of the
// reading, or an error that explains why nothing was read. On an error
// `songs` is empty: no reader hands back half a file.
// Takes each song of a playlist as soon as it is read, so that a file of
// thousands of long songs is never held as lead sheets all at once.
using SongSink = std::function<void(LeadSheet&& song)>;

struct ReadResult {
  std::vector<LeadSheet> songs;  // those not given to a sink
  std::string playlistName;
  Warnings warnings;
  std::string error;
  bool ok() const { return error.empty(); }
};

}  // namespace kov::charts
