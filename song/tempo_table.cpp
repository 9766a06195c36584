#include "song/tempo_table.h"

#include <cmath>

#include "song/song.h"

namespace kov::song {

int tempoOfRow(int row) {
  if (row < 0 || row >= kTempoRows) row = 0;
  if (row <= 40) return 50 + 5 * row;
  return 260 + 10 * (row - 41);
}

int nearestTempoRow(double tempo) {
  // The rows rise, so a later row at the same distance is the faster one.
  int best = 0;
  for (int row = 1; row < kTempoRows; ++row) {
    if (std::abs(tempoOfRow(row) - tempo) <= std::abs(tempoOfRow(best) - tempo)) best = row;
  }
  return best;
}

int tickPeriodConstant(int count) {
  return (count == 3 || count == 6 || count == 12) ? 3666 : 5000;
}

}  // namespace kov::song
