#include "render/run_pipeline.h"

#include <algorithm>

namespace kov::render {

namespace {
size_t before(size_t run, size_t n = 1) {
  return (run + 3 - n) % 3;
}
}  // namespace

void RunPipeline::start(EffectUnits* effects, Sink sink) {
  effects_ = effects;
  sink_ = std::move(sink);
  for (Run& r : runs_) {
    r.mix.assign(kRunFrames * 2, 0.0f);
    r.sends.assign(kRunFrames * 2, 0.0f);
    for (std::vector<float>& bus : r.buses) std::fill(bus.begin(), bus.end(), 0.0f);
    r.frames = r.sounding = 0;
  }
  run_ = 0;
  queuedFrames_ = 0;
  flying_ = pending_ = false;
}

std::span<float* const> RunPipeline::buses() {
  Run& r = runs_[run_];
  busOut_[0] = mix();
  for (size_t b = 1; b <= shares_.size(); ++b) {
    if (r.buses[b].empty()) r.buses[b].assign(kRunFrames * 2, 0.0f);
    busOut_[b] = r.buses[b].data() + queuedFrames_ * 2;
  }
  return std::span<float* const>(busOut_.data(), shares_.size() + 1);
}

void RunPipeline::queued(uint64_t sounding) {
  Run& r = runs_[run_];
  r.sounding += sounding;
  queuedFrames_ += kChunkFrames;
  r.frames = queuedFrames_;
  if (queuedFrames_ == kRunFrames) hand();
  if (queuedFrames_ == 0) {
    // The next run starts silent.
    Run& next = runs_[run_];
    std::fill(next.mix.begin(), next.mix.end(), 0.0f);
    std::fill(next.sends.begin(), next.sends.end(), 0.0f);
  }
}

// The run queued goes to the helpers to be mixed, the one before it lands.
void RunPipeline::hand() {
  land();
  mixer_.launch();
  flying_ = true;
  run_ = (run_ + 1) % 3;
  queuedFrames_ = 0;
}

// Once the run in flight is mixed, its buses go into its mix and sends (and
// are silent again after it, as before a run), and its effects start once
// they are done with the pending run, which then goes to the sink while
// they run.
void RunPipeline::land() {
  if (!flying_) return;
  flying_ = false;
  mixer_.land(ended_);
  Run& r = runs_[before(run_)];
  for (size_t b = 1; b <= shares_.size(); ++b) {
    std::vector<float>& in = r.buses[b];
    if (in.empty()) continue;
    const ChannelShare share = shares_[b - 1];
    for (size_t i = 0; i < r.frames; ++i) {
      r.mix[2 * i] += in[2 * i];
      r.mix[2 * i + 1] += in[2 * i + 1];
      r.sends[2 * i] += share.left * in[2 * i] + share.right * in[2 * i + 1];
    }
    std::fill_n(in.begin(), r.frames * 2, 0.0f);
  }
  if (effects_) effects_->begin(r.sends.data(), static_cast<size_t>(r.frames), r.mix.data());
  emit();
  pending_ = true;
}

// Hands the pending run to the sink; its effects have run (the effects'
// next begin() or finish() waits for them).
void RunPipeline::emit() {
  if (!pending_) return;
  pending_ = false;
  Run& done = runs_[before(run_, 2)];
  for (uint64_t at = 0; at < done.sounding; at += kChunkFrames) {
    const uint64_t n = std::min<uint64_t>(done.sounding - at, kChunkFrames);
    sink_(std::span<const float>(done.mix.data() + at * 2, static_cast<size_t>(n) * 2));
  }
  done.sounding = 0;
}

void RunPipeline::stopEffects() {
  if (effects_) effects_->finish();
  effects_ = nullptr;
}

void RunPipeline::dropRun() {
  Run& r = runs_[run_];
  std::fill(r.mix.begin(), r.mix.end(), 0.0f);
  std::fill(r.sends.begin(), r.sends.end(), 0.0f);
  for (std::vector<float>& bus : r.buses) std::fill(bus.begin(), bus.end(), 0.0f);
  r.sounding = 0;
  queuedFrames_ = 0;
}

void RunPipeline::finish() {
  if (queuedFrames_ > 0) hand();
  land();
  stopEffects();
  run_ = (run_ + 1) % 3;  // the run landed last is the pending one
  emit();
}

}  // namespace kov::render
