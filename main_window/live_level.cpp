#include "main_window/live_level.h"

#include <cmath>
#include <tuple>

namespace kov::gui {

bool measuresAlike(const LevelRequest& a, const LevelRequest& b) {
  const auto options = [](const playback::PerformanceOptions& o) {
    return std::tuple(o.countInBars, o.tempoStepRows, o.topTempoRow, o.keyStepSemitones,
                      o.randomKeys, o.randomKeys ? 0u : o.keySeed, o.loopFrom, o.loopTo,
                      o.loopTimes);
  };
  return a.soundfont == b.soundfont && a.muted == b.muted &&
         options(a.options) == options(b.options) && a.song == b.song && a.bank == b.bank;
}

LiveLevel::LiveLevel(LiveLevelServices services, std::function<LevelRequest()> now,
                     std::function<bool()> playing, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      now_(std::move(now)),
      playing_(std::move(playing)),
      worker_([this] { work(); }) {
  looks_.setInterval(kLookMs);
  connect(&looks_, &QTimer::timeout, this, &LiveLevel::look);
  looks_.start();
}

LiveLevel::~LiveLevel() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
    wanted_.reset();
    superseded_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void LiveLevel::look() {
  if (playing_()) {
    const double db = loweredDb();
    if (std::fabs(db - told_) >= 0.1) {
      told_ = db;
      Q_EMIT loweredChanged(db);
    }
    return;
  }
  LevelRequest request = now_();
  if (request.soundfont.empty()) return;
  // A change is measured once it has held still for a look.
  if (!seen_ || !measuresAlike(*seen_, request)) {
    seen_ = std::move(request);
    return;
  }
  const std::lock_guard<std::mutex> held(lock_);
  ask(request);
}

void LiveLevel::ask(const LevelRequest& request) {
  const auto is = [&request](const std::optional<LevelRequest>& r) {
    return r && measuresAlike(*r, request);
  };
  if (is(running_) || is(wanted_)) return;
  // What runs or waits is no longer wanted.
  if (running_) superseded_ = true;
  wanted_.reset();
  if (is(measured_)) return;
  wanted_ = request;
  changed_.notify_all();
}

void LiveLevel::start() {
  const LevelRequest request = now_();
  if (request.soundfont.empty()) return;
  double gain = 1;
  {
    std::unique_lock<std::mutex> held(lock_);
    ask(request);
    changed_.wait(held, [&] { return measured_ && measuresAlike(*measured_, request); });
    gain = gain_;
  }
  services_.setGain(gain);
  songLoweredDb_ = gain < 1 ? -20 * std::log10(gain) : 0;
  told_ = loweredDb();
  Q_EMIT loweredChanged(told_);
}

double LiveLevel::loweredDb() const {
  return songLoweredDb_ + (services_.loweredDb ? services_.loweredDb() : 0);
}

void LiveLevel::work() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    changed_.wait(held, [this] { return quit_ || wanted_; });
    if (quit_) return;
    running_ = std::move(wanted_);
    wanted_.reset();
    superseded_ = false;
    held.unlock();
    const double gain = services_.measure(*running_, superseded_);
    held.lock();
    if (!superseded_) {
      measured_ = std::move(running_);
      gain_ = gain;
    }
    running_.reset();
    changed_.notify_all();
  }
}

}  // namespace kov::gui
