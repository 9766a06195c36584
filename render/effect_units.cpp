#include "render/effect_units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <vector>

#include "playback/midi/fluid_instance.h"

namespace kov::render {
namespace {

constexpr int kBlock = 64;
// The feeding voices' synthesizer runs at this gain, so that sums of sends
// up to this level fit the 24 bits of a sample.
constexpr double kFeedGain = 8.0;
// Each feeding voice loops over a ring of sample data, room for two parts
// of the most frames a part may have: one is written while the voice plays
// the one before.
constexpr unsigned kMostFrames = 32768;
constexpr unsigned kRingFrames = 2 * kMostFrames;
constexpr int kKey = 60;  // the samples' own pitch: played unchanged
constexpr double kMaxStep = 8388607.0;
// The voice's low-pass has a double zero at half the sample rate, which no
// filter can undo; undoing it with poles at 1 - kLeak instead leaves the
// effects' input 1e-4 (-80 dB) off at 1 kHz, 1e-3 near 20 kHz, and keeps
// the rounding noise it lifts up there within the sample's range.
constexpr double kLeak = 2e-4;

// A synthesizer with no soundfont, its effects as every other one's.
std::unique_ptr<midi::FluidInstance> newSynth(double rate) {
  auto s = std::make_unique<midi::FluidInstance>();
  s->settings = new_fluid_settings();
  if (!s->settings) return nullptr;
  fluid_settings_setnum(s->settings, "synth.sample-rate", rate);
  fluid_settings_setnum(s->settings, "synth.gain", kFeedGain);
  // One feeding voice; the rest of the usual 256 would only take memory.
  fluid_settings_setint(s->settings, "synth.polyphony", 4);
  s->synth = new_fluid_synth(s->settings);
  if (!s->synth) return nullptr;
  // The feeding voices play at full velocity, volume and expression, with
  // no send of the channel's own, and read each sample point as it is.
  fluid_synth_set_interp_method(s->synth, 0, FLUID_INTERP_NONE);
  fluid_synth_cc(s->synth, 0, 7, 127);
  fluid_synth_cc(s->synth, 0, 11, 127);
  fluid_synth_cc(s->synth, 0, 91, 0);
  fluid_synth_cc(s->synth, 0, 93, 0);
  return s;
}

// A 24-bit sample that FluidSynth plays from this memory, in a loop.
class Ring {
 public:
  Ring(unsigned frames, double rate) : msb_(frames + kBlock, 0), lsb_(frames + kBlock, 0) {
    sample_ = new_fluid_sample();
    if (!sample_) return;
    fluid_sample_set_sound_data(sample_, msb_.data(), lsb_.data(), frames,
                                static_cast<unsigned>(rate), 0);
    fluid_sample_set_loop(sample_, 0, frames);
    fluid_sample_set_pitch(sample_, kKey, 0);
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() {
    if (sample_) delete_fluid_sample(sample_);
  }
  fluid_sample_t* sample() const { return sample_; }
  void put(size_t index, double steps) {
    const auto v = static_cast<int32_t>(std::lrint(std::clamp(steps, -kMaxStep, kMaxStep)));
    msb_[index] = static_cast<short>(v >> 8);
    lsb_[index] = static_cast<char>(v & 0xFF);
  }

 private:
  std::vector<short> msb_;
  std::vector<char> lsb_;
  fluid_sample_t* sample_ = nullptr;
};

// A voice that plays `sample` unchanged into one effect, `send`.
bool startFeed(fluid_synth_t* synth, fluid_sample_t* sample, int send) {
  fluid_voice_t* v = fluid_synth_alloc_voice(synth, sample, 0, kKey, 127);
  if (!v) return false;
  fluid_voice_gen_set(v, GEN_SAMPLEMODE, 1);  // loops for ever
  fluid_voice_gen_set(v, GEN_PAN, -500);
  fluid_voice_gen_set(v, GEN_REVERBSEND, send == GEN_REVERBSEND ? 1000 : 0);
  fluid_voice_gen_set(v, GEN_CHORUSSEND, send == GEN_CHORUSSEND ? 1000 : 0);
  fluid_synth_start_voice(synth, v);
  return true;
}

// What a feeding voice does to its sample: y = h0 (1 + z^-1)^2 /
// (1 + a1 z^-1 + a2 z^-2) x once sounding, its first block faded in.
struct VoicePath {
  double h0 = 0, a1 = 0, a2 = 0;
  int chorusDelay = 0;
};

bool measure(double rate, VoicePath& path) {
  auto cal = newSynth(rate);
  if (!cal) return false;
  fluid_synth_reverb_on(cal->synth, -1, 0);
  makeChorusTransparent(cal->synth);
  constexpr unsigned kFrames = 4096;
  constexpr size_t kEarly = 32, kAt = 1024;
  constexpr double kUnit = 1 << 22;
  Ring ring(kFrames, rate);
  ring.put(kEarly, kUnit);
  ring.put(kAt, kUnit);
  if (!ring.sample() || !startFeed(cal->synth, ring.sample(), GEN_CHORUSSEND)) return false;
  std::vector<float> dry(2 * kFrames), fx(4 * kFrames, 0.0f);
  for (unsigned at = 0; at < kFrames; at += kBlock) {
    float* out[2] = {&dry[at], &dry[kFrames + at]};
    float* effects[4] = {&fx[at], &fx[kFrames + at], &fx[2 * kFrames + at], &fx[3 * kFrames + at]};
    fluid_synth_process(cal->synth, kBlock, 4, effects, 2, out);
  }
  const float* left = dry.data();
  const float* chorus = &fx[2 * kFrames];
  // The chorus gives its input back exactly, some frames later.
  path.chorusDelay = -1;
  for (int d = 0; d < 8 && path.chorusDelay < 0; ++d) {
    bool same = chorus[kEarly + d] != 0;
    for (unsigned i = 0; same && i + d < kFrames; ++i) same = chorus[i + d] == left[i];
    if (same) path.chorusDelay = d;
  }
  if (path.chorusDelay < 0) return false;
  // Nothing before the impulse, a biquad with the double zero after it.
  for (size_t i = 0; i < kEarly; ++i) {
    if (left[i] != 0) return false;
  }
  const double h0 = left[kAt] / kUnit, h1 = left[kAt + 1] / kUnit, h2 = left[kAt + 2] / kUnit;
  if (!(h0 > 0)) return false;
  path.h0 = h0;
  path.a1 = 2 - h1 / h0;
  path.a2 = 1 - 2 * path.a1 + path.a1 * path.a1 - h2 / h0;
  for (size_t n = 3; n < 64; ++n) {
    const double predicted = -path.a1 * left[kAt + n - 1] - path.a2 * left[kAt + n - 2];
    if (std::fabs(predicted - left[kAt + n]) > 1e-5 * h0 * kUnit) return false;
  }
  // In the first block the level rises from 0 as the square of the frame's
  // place in it.
  const double rise = static_cast<double>(kEarly) / kBlock;
  return std::fabs(left[kEarly] / (h0 * kUnit) - rise * rise) < 1e-5;
}

}  // namespace

void makeChorusTransparent(fluid_synth_t* synth) {
  fluid_synth_chorus_on(synth, -1, 1);
  fluid_synth_set_chorus_group_nr(synth, -1, 1);
  fluid_synth_set_chorus_group_level(synth, -1, 1.0);
  fluid_synth_set_chorus_group_depth(synth, -1, 0.0);
}

// One effect, fed by a voice of a synthesizer of its own that plays the
// effect's sends, on a thread of its own for begin(): the reverb and the
// chorus do not feed each other, so the two run side by side.
class EffectUnit {
 public:
  EffectUnit(double rate, int send) : rate_(rate), send_(send), ring_(kRingFrames, rate) {}
  ~EffectUnit() { finish(); }
  EffectUnit(const EffectUnit&) = delete;
  EffectUnit& operator=(const EffectUnit&) = delete;

  bool ready() const { return ring_.sample() != nullptr; }

  // From the performance's frame 0, with `path` the voice's as measured.
  bool start(const VoicePath& path) {
    finish();
    synth_.reset();
    synth_ = newSynth(rate_);
    if (!synth_) return false;
    path_ = path;
    frame_ = 0;
    undo_ = {};
    fluid_synth_reverb_on(synth_->synth, -1, send_ == GEN_REVERBSEND ? 1 : 0);
    fluid_synth_chorus_on(synth_->synth, -1, send_ == GEN_CHORUSSEND ? 1 : 0);
    return startFeed(synth_->synth, ring_.sample(), send_);
  }
  void stop() {
    finish();
    synth_.reset();
  }
  bool running() const { return synth_ != nullptr; }

  // The next `frames` (at most kMostFrames) sends into the ring the voice
  // plays, which may still be playing the part before.
  void put(const float* sends, size_t channel, size_t frames) {
    if (!synth_) return;
    for (size_t i = 0; i < frames; ++i) {
      const uint64_t t = frame_ + i;
      // The voice fades its first block in; the points there are raised to
      // make up for it (the sends of frame 0 are silent: so is every voice's
      // first frame).
      const double lift = t >= kBlock ? 1.0 : t == 0 ? 0.0 : static_cast<double>(kBlock) / t;
      ring_.put(t % kRingFrames, lift * lift * undoVoice(sends[2 * i + channel]));
    }
    frame_ += frames;
  }

  // Plays the next `frames` frames of the ring into the effect.
  void render(size_t frames, float* out) {
    if (!synth_) return;
    fx_.assign(4 * frames, 0.0f);
    dry_.resize(2 * frames);
    float* effects[4] = {&fx_[0], &fx_[frames], &fx_[2 * frames], &fx_[3 * frames]};
    float* dry[2] = {&dry_[0], &dry_[frames]};
    fluid_synth_process(synth_->synth, static_cast<int>(frames), 4, effects, 2, dry);
    const size_t first = send_ == GEN_REVERBSEND ? 0 : 2;
    for (size_t i = 0; i < frames; ++i) {
      out[2 * i] += effects[first][i];
      out[2 * i + 1] += effects[first + 1][i];
    }
  }

  // render() on a thread of its own, the sends put first.
  void begin(size_t frames, float* out) {
    finish();
    job_ = std::async(std::launch::async, [this, frames, out] { render(frames, out); });
  }
  void finish() {
    if (job_.valid()) job_.get();
  }

 private:
  struct Undo {
    double s1 = 0, s2 = 0, w1 = 0, w2 = 0;
  };
  // The sample point that the voice turns into `s`.
  double undoVoice(double s) {
    constexpr double r = 1 - kLeak;
    Undo& u = undo_;
    const double w =
        (s + path_.a1 * u.s1 + path_.a2 * u.s2) / path_.h0 - 2 * r * u.w1 - r * r * u.w2;
    u.s2 = u.s1;
    u.s1 = s;
    u.w2 = u.w1;
    u.w1 = w;
    return w;
  }

  double rate_;
  int send_;
  VoicePath path_;
  // The ring outlives the synthesizer whose voice reads it.
  Ring ring_;
  std::unique_ptr<midi::FluidInstance> synth_;
  uint64_t frame_ = 0;  // the sends put into the ring
  Undo undo_;
  std::vector<float> fx_, dry_;

  std::future<void> job_;
};

struct EffectUnits::Impl {
  explicit Impl(double rate) : reverb(rate, GEN_REVERBSEND), chorus(rate, GEN_CHORUSSEND) {}
  VoicePath path;
  EffectUnit reverb, chorus;
  // The chorus's output of the part begun, added to the reverb's at its
  // finish (the two threads do not write one buffer).
  std::vector<float> chorusOut;
  float* out = nullptr;
  size_t frames = 0;
};

EffectUnits::EffectUnits(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EffectUnits::~EffectUnits() = default;

std::unique_ptr<EffectUnits> EffectUnits::open(double sampleRate) {
  auto impl = std::make_unique<Impl>(sampleRate);
  if (!impl->reverb.ready() || !impl->chorus.ready()) return nullptr;
  if (!measure(sampleRate, impl->path)) return nullptr;
  return std::unique_ptr<EffectUnits>(new EffectUnits(std::move(impl)));
}

int EffectUnits::chorusDelay() const {
  return impl_->path.chorusDelay;
}

bool EffectUnits::start(bool chorus) {
  Impl& m = *impl_;
  finish();
  if (!m.reverb.start(m.path)) return false;
  if (!chorus) {
    m.chorus.stop();
    return true;
  }
  return m.chorus.start(m.path);
}

void EffectUnits::begin(const float* sends, size_t frames, float* out) {
  Impl& m = *impl_;
  // The sends go into the rings here, while the units may still play the
  // part before: their threads then only run the effects.
  m.reverb.put(sends, 0, frames);
  if (m.chorus.running()) m.chorus.put(sends, 1, frames);
  finish();
  m.reverb.begin(frames, out);
  if (m.chorus.running()) {
    m.chorusOut.assign(2 * frames, 0.0f);
    m.chorus.begin(frames, m.chorusOut.data());
    m.out = out;
    m.frames = frames;
  }
}

void EffectUnits::finish() {
  Impl& m = *impl_;
  m.reverb.finish();
  m.chorus.finish();
  if (m.out) {
    for (size_t i = 0; i < 2 * m.frames; ++i) m.out[i] += m.chorusOut[i];
    m.out = nullptr;
  }
}

}  // namespace kov::render
