#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "harmony/note_names.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "playback/midi/midi_out_port.h"
#include "playback/note_output.h"
#include "playback/play_order.h"
#include "playback/tick_loop.h"
#include "playback/transport_view.h"
#include "playback/voicing.h"
#include "song/song.h"

namespace kov::playback {

inline constexpr uint32_t kPauseHoldMs = 10000;

// The tick period for a tempo row and a pattern count: K / T ms
// (song/tempo_table.h), the fraction kept. Live play and the offline render
// both time their ticks from it.
TickPeriod tickPeriodOf(int tempoRow, int count);
// Ticks between count clicks: 48 / count, or 0 (no clicks) for a count of 0
// or above 48, which only a damaged bank holds.
int clickIntervalFor(int count);

// How a performance may depart from the window's: an export of a practice
// track sets these; the defaults are live play.
struct PerformanceOptions {
  int countInBars = 1;    // count bars before the first bar, 0..2
  int tempoStepRows = 0;  // tempo rows added as each chorus after the first begins
};

enum class StartClick {
  kStarted,        // a performance began: drive the loop until !running()
  kStopRequested,  // a performance was running: it stops at the next beat
  kNoChord,        // nothing to play: show "コード情報がありません中止します"
};

// The playback state of the main window. It lives as long as the window and
// reads the song and the bank it is given; both stay unchanged while a
// performance runs (the window is locked). The start and pause clicks only
// set flags and the due time, so they may come from any event handler run
// between polls.
class Transport final : public TickLoop {
 public:
  Transport(const song::Song& song, const patterns::PatternBank& bank, midi::MidiOutPort& port,
            TransportView& view);

  // The Click of Cmd_start at clock reading `now`: starts a performance, or
  // during one asks it to stop at the next beat.
  StartClick clickStart(uint32_t now);
  // The Click of Cmd_pause: the first press silences the chord and holds the
  // ticks for 10 s, the next re-times the next tick. The button is disabled
  // when no performance runs; a click then does nothing.
  void clickPause(uint32_t now);
  // The main window closes, the port next: the loop ends without stopping
  // anything else. When a performance was running, the notes of the chord it
  // struck last get their Note Offs, so that a synthesizer outside the
  // program is not left holding them. Outside a performance the last chord
  // was released when it stopped.
  void closeForQuit() {
    if (playing_) notes_.ReleaseStruckNotes();
    playing_ = false;
  }
  // The instrument list's Click sets the program of the next performance.
  void setProgram(int program) { program_ = program; }
  // Options of the next performance.
  void setOptions(const PerformanceOptions& options) { options_ = options; }
  // What the window shows when the next performance starts: the notation of
  // the chord names and the chart page. The window cannot change either while
  // a performance runs.
  void setNotation(const harmony::Notation& notation) { notation_ = notation; }
  void setShownPage(int page) { shownPage_ = page; }

  // TickLoop: the performance's tick rule.
  bool running() const override { return playing_; }
  bool poll(uint32_t now) override;
  uint32_t nextWakeMs() const override { return schedule_.nextWakeMs(); }

  // One tick without timing; an offline render calls this once per step
  // while running().
  void PlayTick();
  void StopPerformance();
  void ScrollChordStrip();

  // Read-only state, for the window and for tests.
  bool playing() const { return playing_; }
  bool paused() const { return paused_; }
  TickPeriod tickPeriod() const { return schedule_.period(); }
  // The tempo row now playing: the song's, raised by the tempo steps.
  int tempoRow() const { return tempoRow_; }
  int tick() const { return tick_; }
  int orderPos() const { return orderPos_; }
  uint8_t entry() const { return entry_; }
  int clickInterval() const { return clickInterval_; }
  bool clickAll() const { return clickAll_; }
  int program() const { return program_; }
  int litCell() const { return litCell_; }
  const PlayOrder& playOrder() const { return order_; }
  const BarTicks& barTicks() const { return bar_; }
  const VoicedChord& SoundingChord() const { return notes_.SoundingChord(); }
  // The chorus number and the texts of the chord strip, as last shown.
  int chorus() const { return chorus_; }
  const std::array<std::string, kStripRows>& strip() const { return strip_; }
  int shownPage() const { return shownPage_; }

 private:
  const patterns::BackingPattern& pattern() const;
  void addChorus();
  void raiseTempo();
  void showPage(int page);
  void setStripRow(int row, std::string text);

  const song::Song* song_;
  const patterns::PatternBank* bank_;
  midi::MidiOutPort* port_;
  TransportView* view_;
  NoteOutput notes_;

  PlayOrder order_{};
  VoicedChart voiced_{};
  BarTicks bar_{};
  TickSchedule schedule_;

  bool playing_ = false;
  bool stopRequested_ = false;
  bool paused_ = false;
  int tick_ = 0;
  int orderPos_ = 0;
  uint8_t entry_ = kCountBar;
  int clickInterval_ = 0;
  bool clickAll_ = false;
  int program_ = 0;
  int litCell_ = 0;
  int patternSlot_ = 0;
  int tempoRow_ = 0;
  PerformanceOptions options_;
  harmony::Notation notation_{};
  int shownPage_ = 0;
  int chorus_ = 0;
  std::array<std::string, kStripRows> strip_{};
};

// A performance without a window: the start click, then the loop driven by
// `clock` until the end mark or a stop (from actions run while it waits).
StartClick playToEnd(Transport& transport, platform::Clock& clock);

}  // namespace kov::playback
