#include "charts/bar_cells.h"

#include <algorithm>
#include <string>
#include "platform/catalogue.h"

namespace kov::charts {

int countedBeats(const TimeSignature& time) {
  if (time.beats == 2 && time.beatType == 2) return 4;
  return std::max(time.beats, 1);
}

std::vector<Chord> repeatedChords(const std::vector<Chord>& chords, const TimeSignature& time,
                                  int barNumber, int song, Warnings& warnings) {
  const int barTicks = time.barTicks() > 0 ? time.barTicks() : 4 * kTicksPerQuarter;
  std::vector<Chord> out;
  for (const Chord& chord : chords) {
    if (chord.at < barTicks) {
      out.push_back(chord);
    } else {
      warnings.push_back(
          {barNumber,
           platform::fillIn(
               platform::translate("Charts",
                                   "繰り返す小節の%1はこの小節の終わりを越えるので除きました"),
               {chord.text}),
           song});
    }
  }
  return out;
}

std::vector<Chord> closingBarChords(const std::vector<Bar>& before,
                                    const std::vector<std::optional<Chord>>& cells, int repeatBars,
                                    std::optional<std::vector<Chord>>& secondOfTwo,
                                    const TimeSignature& time, int song, Warnings& warnings,
                                    int surplus) {
  const size_t n = before.size();
  const int barNumber = static_cast<int>(n) + 1;
  bool anyChord = false;
  for (const auto& cell : cells) anyChord = anyChord || cell.has_value();
  auto repeated = [&](const std::vector<Chord>& chords) {
    return repeatedChords(chords, time, barNumber, song, warnings);
  };
  std::vector<Chord> chords;
  bool startsPair = false;
  if (repeatBars == 1 && n >= 1) {
    chords = repeated(before[n - 1].chords);
  } else if (repeatBars == 2 && n >= 2) {
    chords = repeated(before[n - 2].chords);
    secondOfTwo = before[n - 1].chords;
    startsPair = true;
  } else if (!anyChord && secondOfTwo) {
    chords = repeated(*secondOfTwo);
  } else {
    chords = spreadCells(cells, time, barNumber, warnings, surplus);
  }
  if (!startsPair) secondOfTwo.reset();
  return chords;
}

int writtenCells(const TimeSignature& time) {
  if (time.beats == 12 && time.beatType == 8) return 4;
  return countedBeats(time);
}

std::vector<const Chord*> layCells(const Bar& bar, const TimeSignature& time, int barNumber,
                                   int song, Warnings& warnings) {
  const int n = writtenCells(time);
  const int barTicks = time.barTicks() > 0 ? time.barTicks() : 4 * kTicksPerQuarter;
  std::vector<const Chord*> cells(static_cast<size_t>(n), nullptr);
  for (const Chord& chord : bar.chords) {
    const int cell = std::clamp(chord.at * n / barTicks, 0, n - 1);
    if (chord.at * n % barTicks != 0 || cells[static_cast<size_t>(cell)] != nullptr) {
      warnings.push_back(
          {barNumber,
           platform::fillIn(platform::translate("Charts", "%1は自分のマスがないので除きました"),
                            {chord.text}),
           song});
      continue;
    }
    cells[static_cast<size_t>(cell)] = &chord;
  }
  return cells;
}

void addBarCell(std::vector<std::optional<Chord>>& cells, std::optional<Chord> cell, int& surplus) {
  const auto isChord = [](const std::optional<Chord>& c) { return c.has_value(); };
  if (cells.size() < kMaxBarCells) {
    cells.push_back(std::move(cell));
    // From here on the bar is not read beat for beat: its chords go first,
    // in order, so that the first empty cell is found by halving.
    if (cells.size() == kMaxBarCells) std::stable_partition(cells.begin(), cells.end(), isChord);
    return;
  }
  if (!cell) return;
  const auto empty = std::partition_point(cells.begin(), cells.end(), isChord);
  if (empty == cells.end()) {
    ++surplus;
  } else {
    *empty = std::move(cell);
  }
}

std::vector<Chord> spreadCells(const std::vector<std::optional<Chord>>& cells,
                               const TimeSignature& time, int barNumber, Warnings& warnings,
                               int surplus) {
  std::vector<Chord> out;
  const int beats = countedBeats(time);
  const int barTicks = time.barTicks() > 0 ? time.barTicks() : 4 * kTicksPerQuarter;
  const int beatTicks = barTicks / beats;
  const int n = static_cast<int>(cells.size());

  std::vector<int> where;  // cell index of every chord
  for (int i = 0; i < n; ++i) {
    if (cells[static_cast<size_t>(i)]) where.push_back(i);
  }
  if (where.empty()) return out;

  if (n > 0 && beats % n == 0) {
    // Beat for beat, or a whole number of beats to every cell.
    const int perCell = beats / n;
    for (int i : where) {
      Chord chord = *cells[static_cast<size_t>(i)];
      chord.at = i * perCell * beatTicks;
      out.push_back(chord);
    }
    return out;
  }

  const int k = static_cast<int>(where.size()) + surplus;
  if (k > beats) {
    warnings.push_back(
        {barNumber,
         platform::fillIn(platform::translate(
                              "Charts", "%2拍の小節にコードが%1個あります: 最初の%2個を使います"),
                          {std::to_string(k), std::to_string(beats)})});
    where.resize(static_cast<size_t>(beats));
  }
  const int kept = static_cast<int>(where.size());
  // Each chord one beat; the beats left over go to the chords in turn.
  std::vector<int> length(static_cast<size_t>(kept), 1);
  for (int c = 0, left = beats - kept; left > 0; c = (c + 1) % kept, --left) {
    ++length[static_cast<size_t>(c)];
  }
  int beat = 0;
  for (int c = 0; c < kept; ++c) {
    Chord chord = *cells[static_cast<size_t>(where[static_cast<size_t>(c)])];
    chord.at = beat * beatTicks;
    out.push_back(chord);
    beat += length[static_cast<size_t>(c)];
  }
  return out;
}

}  // namespace kov::charts
