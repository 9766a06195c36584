#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "patterns/pattern_bank.h"
#include "playback/part_mix.h"
#include "playback/transport.h"
#include "song/song.h"

namespace kov::gui {

// What a song's live level is measured on: the performance the start
// button would play now, and the soundfont it would sound with.
struct LevelRequest {
  song::Song song;
  patterns::PatternBank bank;
  playback::PerformanceOptions options;
  std::array<bool, playback::kParts> muted{};
  std::string soundfont;
};
// Whether both would measure alike: a random key order's seed, drawn anew
// at each start, is left out.
bool measuresAlike(const LevelRequest& a, const LevelRequest& b);

// The built-in synthesizer's part in playing a song at the level its export
// has, given by the program; empty functions where there is none.
struct LiveLevelServices {
  // The soundfont live play sounds with now; "" when it plays on no
  // built-in synthesizer (a sequencer port, no sound).
  std::function<std::string()> soundfont;
  // The gain that brings the song's peak into the window, on a synthesizer
  // with `request.soundfont`. Runs on a thread of its own, one at a time;
  // once `superseded` is set its figure is not wanted and it may end early.
  std::function<double(const LevelRequest& request, const std::atomic<bool>& superseded)> measure;
  // Sets the song's gain on the built-in synthesizer as it starts.
  std::function<void(double gain)> setGain;
  // How far live play has lowered itself since, to keep clear of full
  // scale, in dB.
  std::function<double()> loweredDb;
};

// The level of live play on the built-in synthesizer: while the window is
// idle the song, its settings, the pattern, the practice options and the
// band are looked at a few times a second, and once a change has held still
// for a look the song is measured in the background (a newer change takes
// the place of one still waiting, and ends one under way). A start takes the measurement of what it
// plays, waiting only for one still under way; while the song plays, how far
// it is lowered is told.
class LiveLevel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLookMs = 250;

  // `now` gives the request for the window as it stands; `playing` says
  // whether a performance runs.
  LiveLevel(LiveLevelServices services, std::function<LevelRequest()> now,
            std::function<bool()> playing, QObject* parent);
  ~LiveLevel() override;

  // As a performance starts: its gain set on the synthesizer.
  void start();
  // How far below the synthesizer's own level the song plays: its own gain
  // where that lowers it, and what live play lowered it by since.
  double loweredDb() const;

 Q_SIGNALS:
  // The figure of loweredDb() changed by a tenth of a dB or more.
  void loweredChanged(double db);

 private:
  void look();
  // Asks for `request` to be measured unless it is or will be; with lock_
  // held.
  void ask(const LevelRequest& request);
  void work();

  LiveLevelServices services_;
  std::function<LevelRequest()> now_;
  std::function<bool()> playing_;
  QTimer looks_;
  std::optional<LevelRequest> seen_;  // at the last look
  double songLoweredDb_ = 0;
  double told_ = 0;

  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<LevelRequest> wanted_;   // to measure next
  std::optional<LevelRequest> running_;  // under way
  std::atomic<bool> superseded_{false};  // running_ is no longer wanted
  std::optional<LevelRequest> measured_;
  double gain_ = 1;  // of measured_
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace kov::gui
