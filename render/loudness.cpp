#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "render/jobs.h"
#include "render/ordered_tasks.h"

namespace kov::render {
namespace {

// Frames of the audio before each piece that go with it: more than the true
// peak's oversampling filter holds, so that a state fed them first holds
// what one fed everything before would.
constexpr size_t kLead = 64;
// Frames handed to the measurements at a time, so that their threads are
// woken a few times a second of audio rather than for every little part.
constexpr size_t kPieceFrames = 32768;

// The true peak looks at a piece in stretches of this many frames, and
// leaves out those that cannot raise the highest one found so far.
constexpr size_t kStretch = 256;

using Piece = std::shared_ptr<const std::vector<float>>;

// No value of the true peak's oversampling filter passes the largest sample
// it is made of times this: the sum over the frames of an impulse's
// response of the largest value each gives (libebur128 reads out the
// largest of the frame's phases), no less than any one phase sums to.
// Infinite, and then no stretch is left out, where the response outlasts
// the lead or cannot be read.
double filterGain(int sampleRate) {
  ebur128_state* state =
      ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_TRUE_PEAK);
  double sum = 0;
  size_t length = state ? 0 : SIZE_MAX;
  for (size_t n = 0; state && n < 2 * kLead; ++n) {
    const float frame = n == 0 ? 1.0f : 0.0f;
    ebur128_add_frames_float(state, &frame, 1);
    double peak = 0;
    if (ebur128_prev_true_peak(state, 0, &peak) != EBUR128_SUCCESS) length = SIZE_MAX;
    sum += peak;
    if (peak != 0 && length != SIZE_MAX) length = n + 1;
  }
  if (state) ebur128_destroy(&state);
  return length <= kLead ? sum * 1.001 : std::numeric_limits<double>::infinity();
}

// One libebur128 measurement fed a piece at a time beside the caller, in
// order. Each piece starts with the kLead frames before it.
class Measurement {
 public:
  Measurement(int sampleRate, int mode, double gain = 0)
      : mode_(mode),
        gain_(gain),
        state_(ebur128_init(2, static_cast<unsigned long>(sampleRate), mode)) {}
  ~Measurement() {
    finish();
    if (state_) ebur128_destroy(&state_);
  }
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  bool ok() const { return state_ != nullptr; }
  void add(Piece piece) {
    if (state_) tasks_.add([this, piece] { measure(*piece); });
  }
  // Waits for every piece to be measured.
  void finish() { tasks_.finish(); }
  ebur128_state* state() { return state_; }
  // The highest true peak of the pieces measured.
  double truePeak() const { return truePeak_; }

 private:
  void measure(const std::vector<float>& piece) {
    const size_t frames = piece.size() / 2 - kLead;
    if (mode_ != EBUR128_MODE_TRUE_PEAK) {
      ebur128_add_frames_float(state_, piece.data() + 2 * kLead, frames);
      return;
    }
    // A stretch whose samples, and those of the lead before it that the
    // filter still holds, stay under the highest peak so far over the
    // filter's gain cannot raise it, and is left out. One that is measured
    // starts with its lead (unless the stretch before was just measured),
    // which sets the filter as the audio before left it; the peak read is
    // of the stretch's own frames, added on their own.
    bool leadIn = true;
    for (size_t at = kLead; at < kLead + frames; at += kStretch) {
      const size_t n = std::min(kStretch, kLead + frames - at);
      const float* from = piece.data() + 2 * (at - kLead);
      float largest = 0;
      for (size_t i = 0; i < 2 * (kLead + n); ++i) largest = std::max(largest, std::fabs(from[i]));
      if (largest * gain_ <= truePeak_) {
        leadIn = true;
        continue;
      }
      if (leadIn) ebur128_add_frames_float(state_, from, kLead);
      ebur128_add_frames_float(state_, piece.data() + 2 * at, n);
      leadIn = false;
      for (unsigned c = 0; c < 2; ++c) {
        double peak = 0;
        if (ebur128_prev_true_peak(state_, c, &peak) == EBUR128_SUCCESS) {
          truePeak_ = std::max(truePeak_, peak);
        }
      }
    }
  }

  int mode_;
  double gain_;  // of the true peak's filter
  ebur128_state* state_;
  double truePeak_ = 0;
  OrderedTasks tasks_{8};  // last, so that its tasks end before the rest
};

}  // namespace

// The loudness on one thread; the true peak, which oversamples four times
// and costs about four times what the loudness does, on several, each
// taking every so many pieces in turn, and only where it could be the
// highest.
struct LoudnessMeter::Impl {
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
  const Piece shared = std::move(piece);
  piece = nullptr;
  loudness->add(shared);
  peaks[next]->add(shared);
  next = (next + 1) % peaks.size();
}

LoudnessMeter::LoudnessMeter(int sampleRate, size_t peakThreads) : impl_(std::make_unique<Impl>()) {
  if (peakThreads == 0) {
    peakThreads = Jobs{}.peakThreads();
  }
  impl_->loudness = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_I);
  const double gain = filterGain(sampleRate);
  for (size_t i = 0; i < peakThreads; ++i) {
    impl_->peaks.push_back(std::make_unique<Measurement>(sampleRate, EBUR128_MODE_TRUE_PEAK, gain));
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
  for (const auto& m : impl_->peaks) {
    m->finish();
    l.truePeak = std::max(l.truePeak, m->truePeak());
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

LevelPlan songLevel(double samplePeak, bool lossy) {
  const auto linear = [](double db) { return std::pow(10.0, db / 20); };
  const double high = kSongPeakHighDbfs - (lossy ? kLossyHeadroomDb : 0);
  LevelPlan plan;
  plan.peak = samplePeak;
  if (samplePeak > linear(high)) plan.gain = linear(high - kSongPeakMarginDb) / samplePeak;
  if (samplePeak > 0 && samplePeak < linear(kSongPeakLowDbfs)) {
    plan.gain = std::min(linear(kSongPeakLowDbfs + kSongPeakMarginDb) / samplePeak,
                         linear(kSongRaiseMostDb));
  }
  return plan;
}

}  // namespace kov::render
