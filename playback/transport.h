#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "harmony/note_names.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "playback/band.h"
#include "playback/midi/midi_out_port.h"
#include "playback/note_output.h"
#include "playback/play_order.h"
#include "playback/practice.h"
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
// The window's practice settings are these too, so that a practice track
// exported with the same settings holds what the window plays.
struct PerformanceOptions {
  int countInBars = 1;                     // count bars before the first bar, 0..2
  int tempoStepRows = 0;                   // tempo rows added as each chorus after the first begins
  int topTempoRow = song::kTempoRows - 1;  // the steps stop at this row
  // Semitones the key moves up as each chorus after the first begins; with
  // randomKeys each chorus takes a key drawn from keySeed instead.
  int keyStepSemitones = 0;
  bool randomKeys = false;
  uint32_t keySeed = 1;
  // Bars loopFrom..loopTo (0-based) over and over, in place of the order of
  // the song's markers; -1: no loop. loopTimes passes, 0 until stopped.
  int loopFrom = -1;
  int loopTo = -1;
  int loopTimes = 0;
  bool loops() const { return loopFrom >= 0 && loopTo >= loopFrom; }
};

// What a player reads from across the room: the chord sounding now, the
// next different one and the beats until it comes, the bar and the chorus.
struct ComingChords {
  std::string now;
  std::string next;     // "" when no change comes within this bar and the next
  int beatsToNext = 0;  // from the beat now playing
  int bar = 0;          // 1-based; 0 in a count bar
  int chorus = 0;
  friend bool operator==(const ComingChords&, const ComingChords&) = default;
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
    if (playing_) {
      notes_.ReleaseStruckNotes();
      band_.release();
    }
    playing_ = false;
  }
  // The instrument list's Click sets the program of the next performance.
  void setProgram(int program) { program_ = program; }
  // Options of the next performance.
  void setOptions(const PerformanceOptions& options) { options_ = options; }
  // The parts the user has muted, for practice; a change applies at once.
  void setMutes(const std::array<bool, kParts>& muted);
  const std::array<bool, kParts>& mutes() const { return mutes_; }
  // Takes up the levels of the song's band again, during a performance too.
  void refreshMix();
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
  // Semitones above the song's key of the chorus now playing, 0..11.
  int keyOffset() const { return keyOffset_; }
  // The song as it sounds in the chorus now playing: moved into its key.
  const song::Song& playedSong() const { return *songIn(keyOffset_); }
  // The notation of the chord names in the chorus now playing.
  harmony::Notation playedNotation() const { return notationIn(keyOffset_); }
  const PerformanceOptions& options() const { return options_; }
  // The chords around the beat now playing, named in the key it is played in.
  ComingChords comingChords();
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
  // The band of the performance now playing or played last; its style is
  // nullptr when it plays without one.
  const Band& band() const { return band_; }
  // The chorus number and the texts of the chord strip, as last shown.
  int chorus() const { return chorus_; }
  const std::array<std::string, kStripRows>& strip() const { return strip_; }
  int shownPage() const { return shownPage_; }

 private:
  const patterns::BackingPattern& pattern() const;
  const BandStyle* bandStyle() const;
  void addChorus();
  void raiseTempo();
  // True when the entry at `pos` begins a chorus after the first: a count
  // bar between choruses, a jump back, or a new pass of a loop.
  bool beginsRepeat(int pos) const;
  // The key of the entry at `pos`, the current one or the next.
  int keyAt(int pos);
  void moveKey(int key);
  void prepareBar();
  const song::Song* songIn(int key) const;
  const VoicedChart& voicedIn(int key);
  harmony::Notation notationIn(int key) const;
  void showPage(int page);
  void setStripRow(int row, std::string text);

  const song::Song* song_;
  const patterns::PatternBank* bank_;
  midi::MidiOutPort* port_;
  TransportView* view_;
  NoteOutput notes_;
  Band band_;
  std::array<bool, kParts> mutes_{};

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
  KeyPlan keys_;
  int repeats_ = 0;     // choruses begun after the first
  int keyOffset_ = 0;   // of the entry now playing
  int loopStart_ = 0;   // order index of a loop's first pass
  int loopLength_ = 0;  // bars in a pass; 0 without a loop
  int passes_ = 0;      // passes of the loop begun
  // The song moved into each key a practice reaches, voiced; the song's
  // own key plays from song_ and voiced_.
  struct Keyed {
    song::Song song;
    VoicedChart voiced;
  };
  std::array<std::unique_ptr<Keyed>, kKeys> keyed_;
  harmony::Notation notation_{};
  int shownPage_ = 0;
  int chorus_ = 0;
  std::array<std::string, kStripRows> strip_{};
};

// A performance without a window: the start click, then the loop driven by
// `clock` until the end mark or a stop (from actions run while it waits).
StartClick playToEnd(Transport& transport, platform::Clock& clock);

}  // namespace kov::playback
