#pragma once

#include <cstdint>

#include "pattern_editor/note_grid.h"
#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"

namespace kov::gui {

// The "▲" markers under the grid, as the preview moves them.
class PreviewMarkers {
 public:
  virtual ~PreviewMarkers() = default;
  virtual void showMarker(int step) = 0;
  virtual void hideMarker(int step) = 0;
};

// The words of the preview: always the C major triad on the second piano
// program, and a louder side stick than the performance's click.
namespace preview_words {
inline constexpr uint32_t kClickProgram = midi::shortMessage(0xC9, 26);
inline constexpr uint32_t kClickNote = midi::shortMessage(0x99, 37, 127);
inline constexpr uint32_t kChordProgram = midi::shortMessage(0xC0, 1);
inline constexpr uint8_t kChord[3] = {60, 64, 67};
}  // namespace preview_words

// The preview's stepping: the pattern's 96 step values played over and over
// on a fixed chord with the count clicks. It is a TickLoop, so whoever
// drives the performance's loop drives this one the same way.
class PreviewPlayer final : public playback::TickLoop {
 public:
  PreviewPlayer(midi::MidiOutPort& port, PreviewMarkers& markers)
      : port_(port), markers_(markers) {}

  // Begins at step 0, due at once: the first reading past `now` plays it.
  void start(const StepValues& values, int count, int tempo, uint32_t now);
  // Ends the loop at its next check and hides the marker of the step played
  // last; the window unlocks and sends release itself.
  void stop();
  // Ends the loop without touching the markers (the window is closing).
  void abandon() { previewing_ = false; }

  bool running() const override { return previewing_; }
  bool poll(uint32_t now) override;
  uint32_t nextWakeMs() const override { return schedule_.nextWakeMs(); }

  void sendRelease();

  int position() const { return previewPos_; }
  playback::TickPeriod period() const { return schedule_.period(); }
  int clickInterval() const { return previewClickInterval_; }
  const StepValues& values() const { return previewValues_; }

 private:
  void PreviewStep();
  void sendClick();
  void sendStrike(uint8_t velocity);

  midi::MidiOutPort& port_;
  PreviewMarkers& markers_;
  StepValues previewValues_{};
  int previewPos_ = 0;
  int previewClickInterval_ = 0;
  bool previewing_ = false;
  bool played_ = false;  // a step was played since the start
  playback::TickSchedule schedule_;
};

}  // namespace kov::gui
