#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui_support/qt_tick_driver.h"
#include "playback/tick_loop.h"
#include "playback/timing_priority.h"
#include "playback/transport.h"
#include "playback/transport_view.h"

namespace kov::gui {

class FMain;

// The transport's notifications as the main window shows them: the two
// faces, the page, the entry chord, the start caption, the chorus number,
// the lit cell and the five-row chord strip. It only writes to the
// controls; the transport keeps what it showed.
class WindowTransportView final : public playback::TransportView {
 public:
  explicit WindowTransportView(FMain& window) : window_(window) {}

  void lockControls() override;
  void unlockControls() override;
  void showPage(int page) override;
  void refreshEntryChord() override;
  void setStartCaption(std::string_view caption) override;
  void setChorusText(const std::string& text) override;
  void setCellBackground(int cell, uint32_t rgb) override;
  void setStripText(int row, const std::string& text) override;
  void showKey(int semitones) override;

 private:
  FMain& window_;
};

// A performance in the main window: the transport over the window's song,
// its notifications on the window's controls, and the precise timer that
// runs its ticks on the window's own event loop. Between ticks every event
// runs as usual, so pause, stop, the title box and the window's close work
// while it plays; the clicks only move the due time, and the timer is armed
// again after each of them.
class Performance {
 public:
  using TickProbe = std::function<void(std::chrono::steady_clock::time_point)>;

  // `tickProbe`, when given, runs after every tick with the steady time at
  // which it began (the timing bench notes the times).
  Performance(FMain& window, const patterns::PatternBank& bank, midi::MidiOutPort& port,
              platform::Clock& clock, TickProbe tickProbe = {});

  // The Click of Cmd_start: starts a performance or asks it to stop at the
  // next beat.
  playback::StartClick clickStart();
  // The Click of Cmd_pause.
  void clickPause();
  void setProgram(int program) { transport_.setProgram(program); }
  // Runs after every tick of a performance (the coming-chords window).
  void setAfterTick(std::function<void()> afterTick) { loop_.setAfterTick(std::move(afterTick)); }
  // The practice options of the next performance.
  void setOptions(const playback::PerformanceOptions& options) { transport_.setOptions(options); }
  // The parts muted for practice, and the song's band levels taken up
  // again; both act at once, while a performance plays too.
  void setMutes(const std::array<bool, playback::kParts>& muted) { transport_.setMutes(muted); }
  void refreshMix() { transport_.refreshMix(); }
  // The window is going away: the loop ends at once and the chord that
  // sounds is released before the port closes.
  void stopForQuit();

  bool playing() const { return transport_.playing(); }
  const playback::Transport& transport() const { return transport_; }
  playback::Transport& transport() { return transport_; }
  QtTickDriver& driver() { return driver_; }

 private:
  // The transport as the driver steps it, with the probe after each tick.
  class ProbedLoop final : public playback::TickLoop {
   public:
    ProbedLoop(playback::TickLoop& inner, TickProbe probe,
               std::optional<playback::TimingPriority>& priority)
        : inner_(inner), probe_(std::move(probe)), priority_(priority) {}
    bool running() const override { return inner_.running(); }
    bool poll(uint32_t now) override;
    uint32_t nextWakeMs() const override { return inner_.nextWakeMs(); }
    void setAfterTick(std::function<void()> afterTick) { afterTick_ = std::move(afterTick); }

   private:
    playback::TickLoop& inner_;
    TickProbe probe_;
    std::optional<playback::TimingPriority>& priority_;
    std::function<void()> afterTick_;
  };

  FMain& window_;
  platform::Clock& clock_;
  // Held while a performance plays, so a machine busy on every core delays
  // its ticks less; where the user's limits allow no real-time scheduling
  // it changes nothing.
  std::optional<playback::TimingPriority> priority_;
  WindowTransportView view_;
  playback::Transport transport_;
  ProbedLoop loop_;
  QtTickDriver driver_;
};

}  // namespace kov::gui
