#pragma once

#include <QString>

#include "playback/transport.h"

namespace kov::gui {

// How the key moves after each chorus, as the practice window offers it.
enum class KeyStep { kNone, kFourthUp, kHalfStepUp, kWholeStepUp, kRandom };
inline constexpr int kKeySteps = 5;

// The window's practice settings. They belong to the session, not to the
// song: they are kept in the user's config file between runs, never in the
// song file, and undo does not see them. All off, a performance plays as
// the song says.
struct PracticeSettings {
  KeyStep keyStep = KeyStep::kNone;
  int tempoStepRows = 0;  // tempo rows up as each chorus after the first begins
  int topTempoRow = song::kTempoRows - 1;
  int countInBars = 1;  // 1 or 2
  int loopTimes = 0;    // passes of a loop; 0 until stopped

  friend bool operator==(const PracticeSettings&, const PracticeSettings&) = default;
};

inline constexpr int kMaxTempoStepRows = 10;
inline constexpr int kMaxLoopTimes = 99;

// Read from and written to the user's kov.conf beside the recent songs.
// Values the program would not write are taken as the nearest it would.
PracticeSettings loadPracticeSettings();
void storePracticeSettings(const PracticeSettings& settings);

// Semitones of a fixed key step; 0 for none and for random.
int keyStepSemitones(KeyStep step);

// The performance's options from the settings and a loop of bars
// loopFrom..loopTo (0-based, -1 for none); `seed` draws random keys.
playback::PerformanceOptions performanceOptions(const PracticeSettings& settings, int loopFrom,
                                                int loopTo, uint32_t seed);

}  // namespace kov::gui
