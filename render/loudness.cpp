#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "render/chunk_worker.h"

namespace kov::render {
namespace {

// Frames of the audio before each piece that go with it: more than the true
// peak's oversampling filter holds, so that a state fed them first holds
// what one fed everything before would.
constexpr size_t kLead = 64;

// One libebur128 measurement fed on a thread of its own, while the render
// goes on. A few pieces may wait; the render waits when more would. Each
// piece starts with the kLead frames before it.
class Measurement {
 public:
  Measurement(int sampleRate, int mode, size_t maxWaiting) : mode_(mode) {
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
  // The highest true peak of the pieces measured, of either channel.
  double truePeak() const { return truePeak_; }

 private:
  void measure(const std::vector<float>& piece) {
    const size_t frames = piece.size() / 2 - kLead;
    const float* own = piece.data() + 2 * kLead;
    if (mode_ != EBUR128_MODE_TRUE_PEAK) {
      ebur128_add_frames_float(state_, own, frames);
      return;
    }
    // The lead sets the oversampling filter as the audio before left it;
    // then the piece alone is measured.
    ebur128_add_frames_float(state_, piece.data(), kLead);
    ebur128_add_frames_float(state_, own, frames);
    for (unsigned c = 0; c < 2; ++c) {
      double peak = 0;
      if (ebur128_prev_true_peak(state_, c, &peak) == EBUR128_SUCCESS) {
        truePeak_ = std::max(truePeak_, peak);
      }
    }
  }

  int mode_;
  ebur128_state* state_ = nullptr;
  double truePeak_ = 0;
  std::unique_ptr<ChunkWorker<>> worker_;
};

}  // namespace

// The loudness on one thread; the true peak, which oversamples four times
// and costs more than the render itself, on several, each taking every so
// many pieces in turn.
struct LoudnessMeter::Impl {
  std::unique_ptr<Measurement> loudness;
  std::vector<std::unique_ptr<Measurement>> peaks;
  size_t next = 0;  // the peak measurement of the next piece
  std::vector<float> lead = std::vector<float>(2 * kLead, 0.0f);  // the last frames added
};

LoudnessMeter::LoudnessMeter(int sampleRate, size_t peakThreads) : impl_(std::make_unique<Impl>()) {
  if (peakThreads == 0) {
    peakThreads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  }
  impl_->loudness = std::make_unique<Measurement>(sampleRate, EBUR128_MODE_I, 32);
  for (size_t i = 0; i < peakThreads; ++i) {
    impl_->peaks.push_back(std::make_unique<Measurement>(sampleRate, EBUR128_MODE_TRUE_PEAK, 16));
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
  auto piece = std::make_shared<std::vector<float>>();
  piece->reserve(m.lead.size() + interleaved.size());
  piece->insert(piece->end(), m.lead.begin(), m.lead.end());
  piece->insert(piece->end(), interleaved.begin(), interleaved.end());
  // The lead of the next piece: the last kLead frames so far.
  m.lead.assign(piece->end() - static_cast<ptrdiff_t>(m.lead.size()), piece->end());
  const ChunkWorker<>::Chunk shared = std::move(piece);
  m.loudness->add(shared);
  m.peaks[m.next]->add(shared);
  m.next = (m.next + 1) % m.peaks.size();
}

Loudness LoudnessMeter::result() const {
  Loudness l;
  if (!ok()) return l;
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

}  // namespace kov::render
