#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "render/chunk_worker.h"

namespace kov::render {
namespace {

// One libebur128 measurement fed on a thread of its own: the true peak
// oversamples four times and costs more than the render itself, so the
// channels' peaks and the loudness are measured beside it. A few chunks
// may wait; the render waits when more would.
class Measurement {
 public:
  // `channel` -1 takes both channels, else that one alone.
  Measurement(int sampleRate, int mode, int channel) : channel_(channel) {
    state_ = ebur128_init(channel < 0 ? 2 : 1, static_cast<unsigned long>(sampleRate), mode);
    if (state_) {
      worker_ = std::make_unique<ChunkWorker<>>(
          kMaxWaiting, [this](const std::vector<float>& chunk) { measure(chunk); });
    }
  }
  ~Measurement() {
    worker_.reset();
    if (state_) ebur128_destroy(&state_);
  }
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  bool ok() const { return state_ != nullptr; }

  void add(const ChunkWorker<>::Chunk& chunk) {
    if (worker_) worker_->add(chunk);
  }

  // Waits for every chunk to be measured.
  void finish() {
    if (worker_) worker_->finish();
  }

  ebur128_state* state() { return state_; }

 private:
  static constexpr size_t kMaxWaiting = 32;

  void measure(const std::vector<float>& chunk) {
    const size_t frames = chunk.size() / 2;
    if (channel_ < 0) {
      ebur128_add_frames_float(state_, chunk.data(), frames);
      return;
    }
    mono_.resize(frames);
    for (size_t i = 0; i < frames; ++i) mono_[i] = chunk[2 * i + static_cast<size_t>(channel_)];
    ebur128_add_frames_float(state_, mono_.data(), frames);
  }

  int channel_;
  ebur128_state* state_ = nullptr;
  std::vector<float> mono_;
  std::unique_ptr<ChunkWorker<>> worker_;
};

}  // namespace

struct LoudnessMeter::Impl {
  std::unique_ptr<Measurement> loudness, left, right;
};

LoudnessMeter::LoudnessMeter(int sampleRate) : impl_(std::make_unique<Impl>()) {
  impl_->loudness = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_I, -1);
  impl_->left = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_TRUE_PEAK, 0);
  impl_->right = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_TRUE_PEAK, 1);
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::ok() const {
  return impl_->loudness->ok() && impl_->left->ok() && impl_->right->ok();
}

void LoudnessMeter::add(std::span<const float> interleaved) {
  const auto chunk =
      std::make_shared<const std::vector<float>>(interleaved.begin(), interleaved.end());
  impl_->loudness->add(chunk);
  impl_->left->add(chunk);
  impl_->right->add(chunk);
}

Loudness LoudnessMeter::result() const {
  Loudness l;
  if (!ok()) return l;
  for (Measurement* m : {impl_->loudness.get(), impl_->left.get(), impl_->right.get()}) m->finish();
  ebur128_loudness_global(impl_->loudness->state(), &l.integratedLufs);
  for (Measurement* m : {impl_->left.get(), impl_->right.get()}) {
    double peak = 0;
    ebur128_true_peak(m->state(), 0, &peak);
    l.truePeak = std::max(l.truePeak, peak);
  }
  return l;
}

double normalisingGain(const Loudness& measured, double targetLufs, double ceilingDbtp) {
  // Below the absolute gate nothing counts as programme: leave it alone.
  if (!std::isfinite(measured.integratedLufs) || measured.truePeak <= 0) return 1;
  const double gain = std::pow(10.0, (targetLufs - measured.integratedLufs) / 20);
  const double ceiling = std::pow(10.0, ceilingDbtp / 20);
  return std::min(gain, ceiling / measured.truePeak);
}

}  // namespace kov::render
