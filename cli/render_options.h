#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "harmony/note_names.h"
#include "patterns/pattern_file.h"
#include "render/audio_file.h"
#include "render/loudness.h"
#include "song/song.h"

namespace kov::cli {

// What kov-render makes of a song. The -o name's extension picks a file kind.
enum class OutputKind { kNone, kMidi, kAudio, kSong, kChart, kTsv, kChartFile, kSplit };

// How one export departs from the song's own performance, for a practice
// track; 0 keeps the song's value.
struct PracticeOptions {
  int from = 0;            // first bar to play, 1..72
  int to = 0;              // last bar to play, 1..72
  int choruses = 0;        // 1..kMaxChoruses
  int tempo = 0;           // beats per minute, 50..300, snapped to a tempo row
  int tempoStep = 0;       // tempo rows up as each chorus after the first begins
  int countIn = 1;         // count bars before the first bar, 0..2
  int tempoTop = 0;        // beats per minute the tempo steps stop at; 0: the last row
  int keyStep = 0;         // semitones the key moves up each chorus after the first
  bool keyRandom = false;  // each chorus in a key drawn from keySeed instead
  int keySeed = 1;
  int loopFrom = 0;  // bars loopFrom..loopTo over and over, --choruses times; 0: no loop
  int loopTo = 0;
  bool given = false;  // any of them was on the command line
};

// The band of an export, over the song's own; unset fields keep the song's.
struct BandOptions {
  std::string band;  // "", "on" (the song's style, else the pattern's), "off" or a style's name
  std::array<bool, 4> muted{};  // chords, bass, drums, count
  std::array<int, 4> level{-1, -1, -1, -1};
  int humanise = -1;  // 0 or 1
};

// The parts as the command line names them, in Part order.
inline constexpr std::array<std::string_view, 4> kPartNames = {"chords", "bass", "drums", "count"};

struct RenderOptions {
  std::string songPath;
  OutputKind output = OutputKind::kNone;
  std::string outPath;   // for kMidi, kAudio, kSong and kChartFile; the folder for kSplit
  bool force = false;    // kSplit may replace .kov files that are there
  int transpose = 0;     // semitones, -11..11
  bool sharps = false;   // the window starts with flats
  bool letters = false;  // and with Roman numerals in a relative song
  // Printed charts name the chords as this instrument reads them.
  harmony::InstrumentView view = harmony::InstrumentView::Concert;
  std::string patternsPath = patterns::kPatternFileName;
  bool patternsGiven = false;  // --patterns was on the command line
  std::string soundfont;       // "" = found as the program finds one
  // For kAudio: the file kind from the name, --bits and --quality.
  render::AudioEncoding audio;
  bool bitsGiven = false;
  bool qualityGiven = false;
  // Integrated loudness an audio export is brought to; nullopt keeps the
  // synthesizer's own level.
  std::optional<double> loudness = render::kDefaultLoudnessLufs;
  bool loudnessGiven = false;
  // Threads an audio export may keep busy; 0: the cores the process may use.
  int jobs = 0;
  bool jobsGiven = false;
  PracticeOptions practice;
  BandOptions band;
  bool help = false;
};

struct ParsedArguments {
  RenderOptions options;
  std::string error;  // empty when the arguments are usable
  bool ok() const { return error.empty(); }
};

inline constexpr int kMaxTranspose = 11;
inline constexpr int kMaxChoruses = 99;
inline constexpr int kMaxCountIn = 2;
inline constexpr int kMinTempo = 50;  // the first and the last row of the tempo list
inline constexpr int kMaxTempo = 300;

// The kind of file an -o name asks for, by its extension in any case;
// kNone for any other name.
OutputKind outputKindOf(std::string_view path);

// Reads the arguments after the program name, in the GNU way: --name=value
// or --name value, -oOUT or -o OUT, a unique beginning of a long name, and
// "--" before a song name that starts with "-". With -h the rest is not
// checked. Options are added as rows of the table in render_options.cpp.
ParsedArguments parseArguments(std::span<const std::string> args);

// The text -h prints.
std::string usageText();

}  // namespace kov::cli
