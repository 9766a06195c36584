#pragma once

namespace kov::song {

// The tempo list, the one table of tempos that live play, the exports and
// the chart readers share. Rows read 50..250 in steps of 5, then 260..300 in
// steps of 10; kTempoRows (song.h) counts them.
//
// Tempo in beats per minute of row `row`. A row outside the list counts as
// row 0, the row selected when none is.
int tempoOfRow(int row);

// The row whose tempo is nearest to `tempo`; halfway between two rows, the
// faster one, so that 255 plays at 260 wherever it comes from.
int nearestTempoRow(double tempo);

// K of the tick period K / T ms: 3666 for the pattern counts 3, 6 and 12,
// else 5000. A bar is 48 such ticks.
int tickPeriodConstant(int count);

}  // namespace kov::song
