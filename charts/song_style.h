#pragma once

#include <string>
#include <string_view>

#include "charts/lead_sheet.h"

namespace kov::charts {

// Slots of the factory backing patterns the style names stand for.
namespace factory {
inline constexpr int kNoBacking = 0;
inline constexpr int kEven8ths = 4;
inline constexpr int kShuffle = 9;
inline constexpr int kSlowRock = 10;
inline constexpr int kSwing = 11;
inline constexpr int kWaltz = 12;
inline constexpr int kSixEight = 13;
}  // namespace factory

// Clicks per bar of a factory slot (the bank's own `count`); 4 for a slot
// beyond the factory ones, whose pattern this library cannot see.
int factoryCount(int slot);

// The pattern slot a chart's style names, or -1 when no entry of the table
// matches. "Pattern 23" names slot 22, so that a song this program wrote
// with a pattern of its own comes back to that slot.
int patternForStyle(std::string_view style);

// The style a chart written from a song with pattern `slot` carries; it
// reads back to the same slot through patternForStyle.
std::string styleForPattern(int slot);

// The pattern that plays a meter when the style names none or one of
// another meter: three, six and twelve counts for 3/4, 6/8 and 12/8.
int defaultPatternFor(const TimeSignature& meter);

// True when the pattern of `count` clicks suits the meter.
bool countFitsMeter(int count, const TimeSignature& meter);

// The player's bar lasts 48 ticks of 5000 / T ms, or of 3666 / T ms for the
// patterns of 3, 6 and 12 counts. These convert the tempo of a source (quarter
// notes per minute, `barQuarters` quarters in one chart bar) to the value of
// the tempo row that plays a bar in the same time, and back.
double rowTempoForQuarters(double quarterTempo, double barQuarters, int patternCount);
double quartersForRowTempo(double rowTempo, double barQuarters, int patternCount);

}  // namespace kov::charts
