#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "render/chunk_worker.h"
#include "render/jobs.h"

namespace kov::render {
namespace {

// Frames of the audio before each piece that go with it: more than the true
// peak's oversampling filter holds, so that a state fed them first holds
// what one fed everything before would.
constexpr size_t kLead = 64;
// Frames handed to the measurements at a time, so that their threads are
// woken a few times a second of audio rather than for every little part.
constexpr size_t kPieceFrames = 16384;
// The true peak looks at a piece in stretches of this many frames, and
// leaves out those that cannot raise the highest one found so far.
constexpr size_t kStretch = 256;

// The most the true-peak filter makes of samples within [-1, 1], with a
// margin for rounding: the largest oversampled value that any pattern of
// full-scale samples of either sign over the frames its response lasts
// gives (the pattern of the signs of a phase's taps gives that phase's
// most). The patterns go in one after the other; the frames between them
// see other such patterns, which give no more. Infinite, and then no
// stretch is left out, where the response is longer than the lead or than
// can be searched. Found once for each rate.
double truePeakGain(int sampleRate) {
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  constexpr size_t kLongest = 16;  // frames of response searched, 2^15 patterns
  static std::mutex lock;
  static std::map<int, double> found;
  const std::lock_guard<std::mutex> hold(lock);
  if (const auto it = found.find(sampleRate); it != found.end()) return it->second;
  double& gain = found[sampleRate];
  gain = kUnbounded;
  ebur128_state* state =
      ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_TRUE_PEAK);
  if (!state) return gain;
  const auto reading = [state] {
    double peak = 0;
    return ebur128_prev_true_peak(state, 0, &peak) == EBUR128_SUCCESS ? peak : -1.0;
  };
  // The frames an impulse's response lasts.
  size_t length = 0;
  bool readable = true;
  for (size_t n = 0; n < 2 * kLead; ++n) {
    const float frame = n == 0 ? 1.0f : 0.0f;
    ebur128_add_frames_float(state, &frame, 1);
    const double peak = reading();
    readable = readable && peak >= 0;
    if (peak != 0) length = n + 1;
  }
  if (readable && length > 0 && length <= kLongest && length <= kLead) {
    // A pattern and its negative give the same: the last sample stays +1.
    const uint32_t patterns = uint32_t{1} << (length - 1);
    std::vector<float> all(patterns * length);
    for (uint32_t signs = 0; signs < patterns; ++signs) {
      for (size_t n = 0; n < length; ++n) {
        all[signs * length + n] = (signs >> n & 1) != 0 ? -1.0f : 1.0f;
      }
    }
    ebur128_add_frames_float(state, all.data(), all.size());
    const double most = reading();
    if (most > 0) gain = most * 1.001;
  }
  ebur128_destroy(&state);
  return gain;
}

// The highest of the true peaks found on every thread so far.
class SharedPeak {
 public:
  double get() const { return peak_.load(std::memory_order_relaxed); }
  void raise(double peak) {
    double now = get();
    while (peak > now && !peak_.compare_exchange_weak(now, peak, std::memory_order_relaxed)) {
    }
  }

 private:
  std::atomic<double> peak_{0};
};

// One libebur128 measurement fed on a thread of its own, while the render
// goes on. A few pieces may wait; the render waits when more would. Each
// piece starts with the kLead frames before it.
class Measurement {
 public:
  Measurement(int sampleRate, int mode, size_t maxWaiting, SharedPeak* highest = nullptr,
              double gainBound = 0)
      : mode_(mode), highest_(highest), gainBound_(gainBound) {
    state_ = ebur128_init(2, static_cast<unsigned long>(sampleRate), mode);
    if (state_) {
      worker_ = std::make_unique<ChunkWorker<>>(
          maxWaiting, [this](const std::vector<float>& piece) { measure(piece); });
    }
  }
  ~Measurement() {
    worker_.reset();
    if (state_) ebur128_destroy(&state_);
  }
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  bool ok() const { return state_ != nullptr; }

  void add(const ChunkWorker<>::Chunk& piece) {
    if (worker_) worker_->add(piece);
  }

  // Waits for every piece to be measured.
  void finish() {
    if (worker_) worker_->finish();
  }

  ebur128_state* state() { return state_; }

 private:
  void measure(const std::vector<float>& piece) {
    const size_t frames = piece.size() / 2;
    if (mode_ != EBUR128_MODE_TRUE_PEAK) {
      ebur128_add_frames_float(state_, piece.data() + 2 * kLead, frames - kLead);
      return;
    }
    // A stretch's oversampled values come from its samples and from those
    // of the lead before it, so none passes that many samples' largest
    // times the filter's gain. A stretch that could pass the highest peak
    // so far is measured on its own: the lead sets the filter as the audio
    // before left it (unless the stretch before was just measured).
    bool leadIn = true;
    for (size_t at = kLead; at < frames; at += kStretch) {
      const size_t n = std::min(kStretch, frames - at);
      const float* from = piece.data() + 2 * (at - kLead);
      const size_t samples = 2 * (kLead + n);
      float largest = 0;
      for (size_t i = 0; i < samples; ++i) largest = std::max(largest, std::fabs(from[i]));
      if (largest * gainBound_ <= highest_->get()) {
        leadIn = true;
        continue;
      }
      if (leadIn) ebur128_add_frames_float(state_, from, kLead);
      ebur128_add_frames_float(state_, piece.data() + 2 * at, n);
      leadIn = false;
      for (unsigned c = 0; c < 2; ++c) {
        double peak = 0;
        if (ebur128_prev_true_peak(state_, c, &peak) == EBUR128_SUCCESS) highest_->raise(peak);
      }
    }
  }

  int mode_;
  SharedPeak* highest_;
  double gainBound_;
  ebur128_state* state_ = nullptr;
  std::unique_ptr<ChunkWorker<>> worker_;
};

}  // namespace

// The loudness on one thread; the true peak, which oversamples four times
// and would cost more than the render itself, on several, each taking every
// so many pieces in turn, and only where it could be the highest.
struct LoudnessMeter::Impl {
  SharedPeak highest;
  std::unique_ptr<Measurement> loudness;
  std::vector<std::unique_ptr<Measurement>> peaks;
  size_t next = 0;  // the peak measurement of the next piece
  std::vector<float> lead = std::vector<float>(2 * kLead, 0.0f);  // the last frames handed on
  std::shared_ptr<std::vector<float>> piece;                      // being filled, from its lead
  void handOn();
};

void LoudnessMeter::Impl::handOn() {
  if (!piece || piece->size() <= lead.size()) return;
  // The lead of the next piece: the last kLead frames so far.
  lead.assign(piece->end() - static_cast<ptrdiff_t>(lead.size()), piece->end());
  const ChunkWorker<>::Chunk shared = std::move(piece);
  piece = nullptr;
  loudness->add(shared);
  peaks[next]->add(shared);
  next = (next + 1) % peaks.size();
}

LoudnessMeter::LoudnessMeter(int sampleRate, size_t peakThreads) : impl_(std::make_unique<Impl>()) {
  if (peakThreads == 0) {
    peakThreads = Jobs{}.peakThreads();
  }
  impl_->loudness = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_I, 32);
  const double gainBound = truePeakGain(sampleRate);
  for (size_t i = 0; i < peakThreads; ++i) {
    impl_->peaks.push_back(std::make_unique<Measurement>(sampleRate, EBUR128_MODE_TRUE_PEAK, 16,
                                                         &impl_->highest, gainBound));
  }
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::ok() const {
  return impl_->loudness->ok() && std::all_of(impl_->peaks.begin(), impl_->peaks.end(),
                                              [](const auto& m) { return m->ok(); });
}

void LoudnessMeter::add(std::span<const float> interleaved) {
  if (interleaved.size() < 2) return;
  Impl& m = *impl_;
  if (!m.piece) {
    m.piece = std::make_shared<std::vector<float>>();
    m.piece->reserve(m.lead.size() + std::max(2 * kPieceFrames, interleaved.size()));
    m.piece->insert(m.piece->end(), m.lead.begin(), m.lead.end());
  }
  m.piece->insert(m.piece->end(), interleaved.begin(), interleaved.end());
  if (m.piece->size() >= m.lead.size() + 2 * kPieceFrames) m.handOn();
}

Loudness LoudnessMeter::result() const {
  Loudness l;
  if (!ok()) return l;
  impl_->handOn();
  impl_->loudness->finish();
  ebur128_loudness_global(impl_->loudness->state(), &l.integratedLufs);
  for (const auto& m : impl_->peaks) m->finish();
  l.truePeak = impl_->highest.get();
  return l;
}

double normalisingGain(const Loudness& measured, double targetLufs, double ceilingDbtp) {
  // Below the absolute gate nothing counts as programme: leave it alone.
  if (!std::isfinite(measured.integratedLufs) || measured.truePeak <= 0) return 1;
  const double gain = std::pow(10.0, (targetLufs - measured.integratedLufs) / 20);
  const double ceiling = std::pow(10.0, ceilingDbtp / 20);
  return std::min(gain, ceiling / measured.truePeak);
}

LevelPlan normalisedLevel(const Loudness& measured, double targetLufs, bool lossy) {
  const double ceiling = kTruePeakCeilingDbtp - (lossy ? kLossyHeadroomDb : 0);
  LevelPlan plan;
  plan.gain = normalisingGain(measured, targetLufs, ceiling);
  plan.peak = measured.truePeak;
  if (std::isfinite(measured.integratedLufs)) {
    plan.loudnessLufs = measured.integratedLufs + 20 * std::log10(plan.gain);
    plan.heldByCeiling = plan.loudnessLufs < targetLufs - 0.05;
  } else {
    plan.loudnessLufs = measured.integratedLufs;
  }
  return plan;
}

LevelPlan unclippedLevel(double samplePeak, bool lossy) {
  const double ceilingDbfs = lossy ? kTruePeakCeilingDbtp - kLossyHeadroomDb : kSampleCeilingDbfs;
  const double ceiling = std::pow(10.0, ceilingDbfs / 20);
  LevelPlan plan;
  plan.peak = samplePeak;
  if (samplePeak > ceiling) plan.gain = ceiling / samplePeak;
  return plan;
}

}  // namespace kov::render
