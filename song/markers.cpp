#include "song/markers.h"

namespace kov::song {
namespace {

EditResult accepted(bool shading) {
  return EditResult{{}, shading};
}
// The refusal texts are the marked constants of the header; the user reads
// them in the catalogue's language.
EditResult refused(std::string_view message) {
  return EditResult{platform::translate("Markers", std::string(message).c_str()), false};
}

int16_t narrow(int value) {
  return static_cast<int16_t>(value);
}

// floor(a / b) for b > 0, also for a negative a.
int floorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A new END drops the intro, the ending and the play range back to the whole song.
void endAt(SongSettings& s, int endBar) {
  s.endBar = narrow(endBar);
  s.introBars = 0;
  s.endingBars = 0;
  s.playFrom = 1;
  s.playTo = s.endBar;
}

}  // namespace

bool markersValid(const Markers& m) {
  const int e = m.endBar, i = m.introBars, n = m.endingBars, f = m.playFrom, t = m.playTo;
  if (e < 4 || e > kBars || e % 4 != 0) return false;
  if (i < 0 || i % 4 != 0 || n < 0 || n % 4 != 0) return false;
  if (e - i - 2 * n < 4) return false;
  if (f < 1 || f % 4 != 1 || t < 4 || t % 4 != 0) return false;
  if (f > t - 3 || t > e) return false;
  return m.choruses >= 1 && m.choruses <= 6;
}

std::string_view countModeCaption(int countMode) {
  return countMode == 1 ? KOV_TR_NOOP("Markers", "全体") : KOV_TR_NOOP("Markers", "曲前");
}

void ClearChart(Song& song) {
  for (harmony::ChordCell& cell : song.chart.cells) cell.root = 0;
}

EditResult ClearSong(Song& song) {
  ClearChart(song);
  setMarkers(song.settings, kClearedMarkers);
  return accepted(true);
}

EditResult StepEndBar(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int e = s.endBar;
  if (direction == Direction::Up) {
    endAt(s, e < 72 ? e + 4 : 4);
  } else {
    endAt(s, e > 4 ? e - 4 : 72);
  }
  return accepted(true);
}

EditResult StepIntroBars(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int e = s.endBar, i = s.introBars, n = s.endingBars;
  if (direction == Direction::Up) {
    s.introBars = narrow(e - 2 * n - 4 > i ? i + 4 : 0);
  } else {
    s.introBars = narrow(i > 0 ? i - 4 : e - 2 * n - 4);
  }
  return accepted(true);
}

EditResult StepEndingBars(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int e = s.endBar, i = s.introBars, n = s.endingBars;
  if (direction == Direction::Up) {
    s.endingBars = narrow(e - i - 8 > 2 * n ? n + 4 : 0);
  } else {
    s.endingBars = narrow(n > 0 ? n - 4 : 4 * floorDiv(e - i - 4, 8));
  }
  return accepted(true);
}

EditResult StepPlayFrom(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int e = s.endBar, f = s.playFrom, t = s.playTo;
  if (direction == Direction::Up) {
    s.playFrom = narrow(f < e - 4 && f < t - 4 ? f + 4 : 1);
  } else {
    s.playFrom = narrow(f > 1 ? f - 4 : t - 3);
  }
  return accepted(false);
}

EditResult StepPlayTo(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int e = s.endBar, f = s.playFrom, t = s.playTo;
  if (direction == Direction::Up) {
    s.playTo = narrow(t < e ? t + 4 : f + 3);
  } else {
    s.playTo = narrow(t > f + 3 ? t - 4 : e);
  }
  return accepted(false);
}

EditResult StepChoruses(Song& song, Direction direction) {
  SongSettings& s = song.settings;
  const int c = s.choruses;
  if (direction == Direction::Up) {
    s.choruses = narrow(c < 6 ? c + 1 : 1);
  } else {
    s.choruses = narrow(c > 1 ? c - 1 : 6);
  }
  return accepted(false);
}

EditResult ToggleCountMode(Song& song) {
  song.settings.countMode = narrow(1 - song.settings.countMode);
  return accepted(false);
}

EditResult SetCountModeFromDigit(Song& song, int digit) {
  song.settings.countMode = narrow(digit % 2 != 0 ? 1 : 0);
  return accepted(false);
}

EditResult SetEndAtRow(Song& song, int row) {
  if (!validRow(row)) return accepted(false);
  endAt(song.settings, 4 * row + 4);
  return accepted(true);
}

EditResult SetPlayFromRow(Song& song, int row) {
  if (!validRow(row)) return accepted(false);
  SongSettings& s = song.settings;
  const int a = 4 * row + 1;
  if (!(s.endBar >= a)) return refused(kBeforeEndMessage);
  if (!(s.playTo >= a)) return refused(kBeforePlayToMessage);
  s.playFrom = narrow(a);
  return accepted(false);
}

EditResult SetPlayToRow(Song& song, int row) {
  if (!validRow(row)) return accepted(false);
  SongSettings& s = song.settings;
  const int a = 4 * row + 1, b = 4 * row + 4;
  if (!(s.endBar >= a)) return refused(kBeforeEndMessage);
  if (!(s.playFrom <= b)) return refused(kAfterPlayFromMessage);
  s.playTo = narrow(b);
  return accepted(false);
}

EditResult SetIntroThroughRow(Song& song, int row) {
  if (!validRow(row)) return accepted(false);
  SongSettings& s = song.settings;
  const int b = 4 * row + 4;
  if (!(b <= s.endBar - 2 * s.endingBars - 4)) return refused(kIntroRangeMessage);
  s.introBars = narrow(b);
  return accepted(true);
}

EditResult SetEndingFromRow(Song& song, int row) {
  if (!validRow(row)) return accepted(false);
  SongSettings& s = song.settings;
  const int a = 4 * row + 1;
  const int x = s.endBar - (a - 1);  // bars from the row's first bar through END
  // A row after END would give an ending of no bars or fewer; refuse it like
  // any other ending that does not fit.
  if (x <= 0 || !(2 * x <= s.endBar - s.introBars - 4)) return refused(kEndingRangeMessage);
  s.endingBars = narrow(x);
  return accepted(true);
}

EditResult ClearIntro(Song& song) {
  song.settings.introBars = 0;
  return accepted(true);
}

EditResult ClearEnding(Song& song) {
  song.settings.endingBars = 0;
  return accepted(true);
}

EditResult ResetMarkers(Song& song) {
  endAt(song.settings, kClearedMarkers.endBar);
  return accepted(true);
}

}  // namespace kov::song
