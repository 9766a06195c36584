#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/catalogue.h"
#include "song/song.h"

namespace kov::song {

// What an edit of the song tells its caller. The caller shows a refusal in a
// message box and, when asked, recomputes the bar shading; edits never show
// anything themselves.
struct EditResult {
  std::string refusal;   // empty: the edit was made
  bool shading = false;  // the bar shading must be recomputed
  bool accepted() const { return refusal.empty(); }
};

enum class Direction { Up, Down };

// The markers of a cleared song: END 72, no intro or ending, play 1..72, 3 choruses.
inline constexpr Markers kClearedMarkers{};

inline Markers markersOf(const SongSettings& settings) {
  return static_cast<const Markers&>(settings);
}
inline void setMarkers(SongSettings& settings, const Markers& markers) {
  static_cast<Markers&>(settings) = markers;
}

// True when the markers keep every rule the marker edits rely on: END, intro
// and ending on the four-bar grid with END in 4..72, a body of at least one
// row besides the bars the ending replaces, a play range of whole rows inside
// 1..END, and 1..6 choruses. The bar shading and the play order index the
// chart by these values, so nothing else may ever reach them.
bool markersValid(const Markers& markers);

// Caption of the count mode label: "曲前" for 0, "全体" for 1, as the song
// file's readers expect; a window shows translate("Markers", caption).
std::string_view countModeCaption(int countMode);

// Empties every cell by setting its root to 0; the other seven bytes stay.
void ClearChart(Song& song);
// ClearChart and the markers of kClearedMarkers; asks for shading. Title,
// settings, count mode and file path stay.
EditResult ClearSong(Song& song);

// One step of a marker label: up on the left button, down on any other. Each
// wraps at the end of its range.
EditResult StepEndBar(Song& song, Direction direction);
EditResult StepIntroBars(Song& song, Direction direction);
EditResult StepEndingBars(Song& song, Direction direction);
EditResult StepPlayFrom(Song& song, Direction direction);
EditResult StepPlayTo(Song& song, Direction direction);
EditResult StepChoruses(Song& song, Direction direction);

EditResult ToggleCountMode(Song& song);
// The count mode digit of a song file's title line: even 0, odd 1.
EditResult SetCountModeFromDigit(Song& song, int digit);

// The bar menu's marker entries for row r (0..17, bars 4r+1 .. 4r+4). A row
// outside 0..17 changes nothing.
EditResult SetEndAtRow(Song& song, int row);
EditResult SetPlayFromRow(Song& song, int row);
EditResult SetPlayToRow(Song& song, int row);
EditResult SetIntroThroughRow(Song& song, int row);
EditResult SetEndingFromRow(Song& song, int row);
EditResult ClearIntro(Song& song);
EditResult ClearEnding(Song& song);

// After a block edit: END 72, no intro or ending, play 1..72; choruses and
// count mode stay. The intro and ending are gone, so the shading is asked for.
EditResult ResetMarkers(Song& song);

// Refusal texts of the row setters.
inline constexpr std::string_view kBeforeEndMessage =
    KOV_TR_NOOP("Markers", "END位置より前に設定してください");
inline constexpr std::string_view kBeforePlayToMessage =
    KOV_TR_NOOP("Markers", "終了位置より前に設定してください");
inline constexpr std::string_view kAfterPlayFromMessage =
    KOV_TR_NOOP("Markers", "開始位置より後に設定してください");
inline constexpr std::string_view kIntroRangeMessage =
    KOV_TR_NOOP("Markers", "イントロの設定範囲を超えています");
inline constexpr std::string_view kEndingRangeMessage =
    KOV_TR_NOOP("Markers", "エンディングの設定範囲を超えています");

}  // namespace kov::song
