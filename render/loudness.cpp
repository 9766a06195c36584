#include "render/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace kov::render {

struct LoudnessMeter::Impl {
  ebur128_state* state = nullptr;
};

LoudnessMeter::LoudnessMeter(int sampleRate) : impl_(std::make_unique<Impl>()) {
  impl_->state = ebur128_init(2, static_cast<unsigned long>(sampleRate),
                              EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

LoudnessMeter::~LoudnessMeter() {
  if (impl_->state) ebur128_destroy(&impl_->state);
}

bool LoudnessMeter::ok() const {
  return impl_->state != nullptr;
}

void LoudnessMeter::add(std::span<const float> interleaved) {
  if (impl_->state)
    ebur128_add_frames_float(impl_->state, interleaved.data(), interleaved.size() / 2);
}

Loudness LoudnessMeter::result() const {
  Loudness l;
  if (!impl_->state) return l;
  ebur128_loudness_global(impl_->state, &l.integratedLufs);
  for (unsigned channel = 0; channel < 2; ++channel) {
    double peak = 0;
    ebur128_true_peak(impl_->state, channel, &peak);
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
