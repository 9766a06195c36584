#include "render/note_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/direct_synth.h"
#include "render/effect_units.h"

namespace kov::render {
namespace {

constexpr uint64_t kBlock = kBlockFrames;
constexpr uint64_t kPieceBlocks = 16;  // a note is rendered this much at a time
// About 102 dB below full scale: a quarter of the last bit of 16-bit audio,
// under its dither.
constexpr float kSilent = 8e-6f;
// A note's release has ended once it has stayed under kSilent this long
// with no voice left (about 93 ms).
constexpr uint64_t kTailQuietBlocks = 64;
constexpr int kReverbDepth = 91;  // controllers of the channel's effect sends
constexpr int kChorusDepth = 93;
// A voice's output level on one side for its pan (-500 away from that side
// to 500 on it): the synthesizer's sine law over 1001 steps.
float panLevel(float pan) {
  if (pan <= -500) return 0;
  if (pan >= 500) return 1;
  return static_cast<float>(std::sin((static_cast<int>(pan) + 500) * (M_PI / 2 / 1001)));
}

// Stops every voice at once and clears the reverb and chorus (a reset alone
// leaves the voices sounding, a sound-off alone the effects), then renders
// the voices' last fade away, so that the next note starts from silence.
void silence(fluid_synth_t* synth) {
  fluid_synth_system_reset(synth);
  fluid_synth_all_sounds_off(synth, -1);
  std::array<float, 2 * 2 * kBlock> discard{};
  fluid_synth_write_float(synth, 2 * kBlock, discard.data(), 0, 2, discard.data(), 1, 2);
}

}  // namespace

NoteRenderer::NoteRenderer(std::unique_ptr<midi::FluidInstance> synth, std::string soundfont,
                           double sampleRate, size_t chorusDelay, NoteCache& notes)
    : synth_(std::move(synth)),
      soundfont_(std::move(soundfont)),
      sampleRate_(sampleRate),
      chorusDelay_(chorusDelay),
      notes_(notes) {}

void NoteRenderer::restart() {
  busShares_.clear();
  // A fresh synthesizer, so that a render does not depend on the one before
  // it: a reset leaves the reverb's modulation where it was.
  if (!used_) return;
  midi::OpenError error;
  if (auto fresh = midi::newFluidInstance(soundfont_, sampleRate_, nullptr, error)) {
    synth_ = std::move(fresh);
    used_ = false;
  }
}

size_t NoteRenderer::polyphony() const {
  return static_cast<size_t>(std::max(0, fluid_synth_get_polyphony(synth_->synth)));
}

// Strikes the note from silence on the note synthesizer, with no reverb and
// a transparent chorus, so that the chorus output is the note's chorus send.
// With `reverbAsChorus` each voice sends to the chorus what it would send to
// the reverb instead (the channel's two send controllers act alike), so the
// chorus output is the reverb send. A voice fades its output levels in over
// its first block from those its slot had last, so the note is struck, set
// and sounded for a block first: it then starts from its own levels, as it
// does in a synthesizer where it follows notes of its kind. False for a note
// whose voices cut others (an exclusive class), which only sounds right
// among them.
bool NoteRenderer::strikeAlone(const NoteKey& k, bool reverbAsChorus, bool& chorusSend) {
  fluid_synth_t* s = synth_->synth;
  used_ = true;
  std::vector<fluid_voice_t*> voices;
  bool keepable = true;
  for (int round = 0; round < 2; ++round) {
    silence(s);
    fluid_synth_reverb_on(s, -1, 0);
    makeChorusTransparent(s);
    midi::selectProgram(s, k.channel, k.program);
    int reverbDepth = 0, chorusDepth = 0;
    fluid_synth_get_cc(s, k.channel, kReverbDepth, &reverbDepth);
    fluid_synth_get_cc(s, k.channel, kChorusDepth, &chorusDepth);
    if (reverbAsChorus) fluid_synth_cc(s, k.channel, kChorusDepth, reverbDepth);
    fluid_synth_noteon(s, k.channel, k.key, k.velocity);
    listVoices(s, voices);
    if (round == 0) chorusSend = chorusDepth > 0;
    struck_.clear();
    if (round == 0) struckLevels_.clear();
    for (fluid_voice_t* v : voices) {
      if (!v) break;
      struck_.push_back(v);
      if (round == 0) {
        // The player sends no pan or effect controllers: the generators
        // alone give the voice's levels.
        const float pan = std::clamp(fluid_voice_gen_get(v, GEN_PAN), -500.0f, 500.0f);
        struckLevels_.push_back(
            {panLevel(-pan), panLevel(pan),
             std::clamp(fluid_voice_gen_get(v, GEN_REVERBSEND) / 1000, 0.0f, 1.0f),
             std::clamp(fluid_voice_gen_get(v, GEN_CHORUSSEND) / 1000, 0.0f, 1.0f)});
        if (fluid_voice_gen_get(v, GEN_EXCLUSIVECLASS) != 0) keepable = false;
        if (fluid_voice_gen_get(v, GEN_CHORUSSEND) > 0) chorusSend = true;
      }
      if (reverbAsChorus) {
        fluid_voice_gen_set(v, GEN_CHORUSSEND, fluid_voice_gen_get(v, GEN_REVERBSEND));
        fluid_voice_update_param(v, GEN_CHORUSSEND);
      }
    }
    // A voice's changed parameter reaches the synthesis with the
    // synthesizer's next call.
    int unused = 0;
    fluid_synth_get_cc(s, k.channel, kChorusDepth, &unused);
    if (round == 0) {
      std::array<float, kBlock> discard{};
      float* out[2] = {discard.data(), discard.data()};
      float* fx[4] = {discard.data(), discard.data(), discard.data(), discard.data()};
      fluid_synth_process(s, static_cast<int>(kBlock), 4, fx, 2, out);
    }
  }
  return keepable;
}

// Renders the struck note for up to `maxBlocks` blocks, released after its
// held blocks: its dry sound into `dry` when given, the chorus output into
// `chorus`. Stops once the note has died away unless `whole`. Returns the
// blocks rendered, or 0 when the note would not fit in the memory left.
uint64_t NoteRenderer::play(const NoteKey& k, uint64_t maxBlocks, BlockStore* dry,
                            std::vector<float>& chorus, bool whole, bool force,
                            std::vector<VoiceStart>* voices, SendSums& sums) {
  fluid_synth_t* s = synth_->synth;
  constexpr size_t kPieceFrames = kPieceBlocks * kBlock;
  std::array<float, kPieceFrames> left{}, right{}, chorusLeft{}, unused{};
  chorus.clear();
  sums = {};
  // The chorus output comes `delay` frames after the sound that sent it:
  // the sound of the last frames waits here to meet it.
  const size_t delay = chorusDelay_;
  std::array<float, 8> lagLeft{}, lagRight{};
  size_t lag = 0;
  uint64_t frame = 0;
  // Block by block while voices are watched, to see the block each ends in.
  const uint64_t piece = voices ? 1 : kPieceBlocks;
  if (voices) {
    voices->assign(struck_.size(), {});
    for (size_t i = 0; i < struck_.size(); ++i) {
      VoiceStart& v = (*voices)[i];
      v.levels = i < struckLevels_.size() ? struckLevels_[i] : VoiceLevels{};
      v.blocks = UINT32_MAX;  // sounds to the end of the song
    }
  }
  uint64_t quiet = 0;
  uint64_t b = 0;
  while (b < maxBlocks) {
    if (b == k.heldBlocks) fluid_synth_noteoff(s, k.channel, k.key);
    uint64_t n = std::min(piece, maxBlocks - b);
    if (b < k.heldBlocks) n = std::min(n, k.heldBlocks - b);
    const size_t frames = n * kBlock;
    std::fill_n(left.begin(), frames, 0.0f);
    std::fill_n(right.begin(), frames, 0.0f);
    std::fill_n(chorusLeft.begin(), frames, 0.0f);
    float* out[2] = {left.data(), right.data()};
    float* fx[4] = {unused.data(), unused.data(), chorusLeft.data(), unused.data()};
    fluid_synth_process(s, static_cast<int>(frames), 4, fx, 2, out);
    chorus.insert(chorus.end(), chorusLeft.begin(), chorusLeft.begin() + frames);
    for (size_t i = 0; i < frames; ++i, ++frame) {
      float l = left[i], r = right[i];
      if (delay > 0) {
        std::swap(l, lagLeft[lag]);
        std::swap(r, lagRight[lag]);
        lag = (lag + 1) % delay;
      }
      if (frame < delay) continue;  // l, r: the sound of `delay` frames before
      const double c = chorusLeft[i];
      sums.ll += static_cast<double>(l) * l;
      sums.lr += static_cast<double>(l) * r;
      sums.rr += static_cast<double>(r) * r;
      sums.sl += c * l;
      sums.sr += c * r;
      sums.ss += c * c;
    }
    b += n;
    if (voices) {
      // The synthesizer marks the voices that have ended at its next call.
      fluid_synth_get_active_voice_count(s);
      for (size_t i = 0; i < struck_.size(); ++i) {
        VoiceStart& v = (*voices)[i];
        if (v.blocks == UINT32_MAX && !fluid_voice_is_playing(struck_[i])) {
          v.blocks = static_cast<uint32_t>(b);
        }
      }
    }
    if (!dry) continue;
    for (uint64_t j = 0; j < n; ++j) dry->appendBlock(&left[j * kBlock], &right[j * kBlock]);
    // A note that would not fit in the memory left is played directly (its
    // sends take about as much again, and while it is rendered both wait in
    // full here).
    const size_t waiting = 2 * chorus.size() * sizeof(float);
    const auto fits = [&] { return notes_.fits(2 * dry->bytes() + waiting); };
    if (!force && !fits()) return 0;
    if (whole) continue;
    const bool loud =
        std::max(peakOf(left.data(), frames), peakOf(right.data(), frames)) >= kSilent;
    quiet = loud ? 0 : quiet + n;
    if (quiet >= kTailQuietBlocks && fluid_synth_get_active_voice_count(s) == 0) break;
  }
  return b;
}

bool NoteRenderer::render(CachedNote& entry, uint64_t maxBlocks, bool force) {
  const NoteKey& k = entry.key;
  bool chorus = false;
  if (!strikeAlone(k, true, chorus) && !force) {
    entry.way = CachedNote::Way::kDirect;
    return false;
  }
  BlockStore& audio = scratch_;
  audio.reset();
  SendSums reverbSums, chorusSums;
  const uint64_t blocks =
      play(k, maxBlocks, &audio, reverbOut_, false, force, &entry.voices, reverbSums);
  if (blocks == 0 && maxBlocks > 0) {
    audio.reset();
    entry.way = CachedNote::Way::kDirect;
    return false;
  }
  if (chorus) {
    strikeAlone(k, false, chorus);
    play(k, blocks, nullptr, chorusOut_, true, force, nullptr, chorusSums);
  } else {
    chorusOut_.clear();
  }
  firstBlocks(k, entry.voices);
  // The chorus hands its input out a few frames late.
  const size_t delay = chorusDelay_;
  const size_t frames = blocks * kBlock;
  sendScratch_.reset();
  if (!routeSends(entry, reverbSums, chorus ? &chorusSums : nullptr)) {
    for (std::vector<float>* out : {&reverbOut_, &chorusOut_}) {
      out->erase(out->begin(), out->begin() + static_cast<ptrdiff_t>(std::min(delay, out->size())));
      out->resize(frames, 0.0f);
    }
    for (uint64_t j = 0; j < blocks; ++j) {
      sendScratch_.appendBlock(&reverbOut_[j * kBlock], &chorusOut_[j * kBlock]);
    }
  }
  // The readings of a long note give their room back.
  constexpr size_t kKeepFloats = size_t{1} << 20;
  for (std::vector<float>* out : {&reverbOut_, &chorusOut_}) {
    out->clear();
    if (out->capacity() > kKeepFloats) out->shrink_to_fit();
  }
  audio.moveTrimmedTo(entry.audio, kSilent);
  sendScratch_.moveTrimmedTo(entry.sends, kSilent);
  const auto fits = [&] { return notes_.fits(entry.bytes()); };
  if (!force && !fits()) {
    entry.audio.clear();
    entry.sends.clear();
    entry.way = CachedNote::Way::kDirect;
    return false;
  }
  notes_.keep(entry);
  return true;
}

// Whether the note's sends are shares of its sound's channels, as when its
// voices have one pan and one send level (most instruments) or are two: it
// then keeps no sends of its own but goes to the bus of its reverb share.
// The shares are measured on the note, and taken only where they give its
// sends to within 100 dB.
bool NoteRenderer::routeSends(CachedNote& entry, const SendSums& reverb, const SendSums* chorus) {
  const auto shareOf = [](const SendSums& m, ChannelShare& share) {
    share = {};
    if (m.ss == 0) return true;
    // Channels that move together (one voice, or voices with one pan)
    // leave only their sum to share.
    const double det = m.ll * m.rr - m.lr * m.lr;
    double a = 0, b = 0;
    if (det > 1e-9 * m.ll * m.rr) {
      a = (m.sl * m.rr - m.sr * m.lr) / det;
      b = (m.sr * m.ll - m.sl * m.lr) / det;
    } else {
      const double both = m.ll + 2 * m.lr + m.rr;
      a = b = both > 0 ? (m.sl + m.sr) / both : 0;
    }
    const double left =
        m.ss - 2 * (a * m.sl + b * m.sr) + a * a * m.ll + 2 * a * b * m.lr + b * b * m.rr;
    share = {static_cast<float>(a), static_cast<float>(b)};
    return left <= 1e-10 * m.ss;
  };
  ChannelShare reverbShare, chorusShare;
  if (!shareOf(reverb, reverbShare) || (chorus && !shareOf(*chorus, chorusShare))) return false;
  size_t bus = 0;
  if (!reverbShare.none()) {
    const auto near = [](float a, float b) {
      return std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
    };
    while (bus < busShares_.size() && !(near(busShares_[bus].left, reverbShare.left) &&
                                        near(busShares_[bus].right, reverbShare.right))) {
      ++bus;
    }
    if (bus == busShares_.size()) {
      if (bus + 1 >= kMaxBuses) return false;
      busShares_.push_back(reverbShare);
    }
    ++bus;
  }
  entry.bus = bus;
  entry.chorusShare = chorusShare;
  return true;
}

// Strikes each distinct note once, from silence: whether any sends to the
// chorus, and whether the notes, each sounding no longer than its voices'
// longest release after it is let go, could ever want more voices at once
// than one synthesizer has.
NoteRenderer::Survey NoteRenderer::survey(const NotePlan& plan) {
  Survey survey;
  fluid_synth_t* s = synth_->synth;
  used_ = true;
  const auto polyphony = static_cast<size_t>(std::max(0, fluid_synth_get_polyphony(s)));
  std::vector<fluid_voice_t*> list;
  // Each distinct note's voices and the blocks of its longest release.
  std::vector<std::pair<size_t, uint64_t>> voices(plan.distinct.size());
  for (size_t i = 0; i < plan.distinct.size(); ++i) {
    const NoteKey& k = plan.distinct[i];
    silence(s);
    midi::selectProgram(s, k.channel, k.program);
    int chorusDepth = 0;
    fluid_synth_get_cc(s, k.channel, kChorusDepth, &chorusDepth);
    survey.chorus = survey.chorus || chorusDepth > 0;
    fluid_synth_noteon(s, k.channel, k.key, k.velocity);
    listVoices(s, list);
    double longest = 0;  // seconds
    size_t n = 0;
    for (; n < list.size() && list[n]; ++n) {
      survey.chorus = survey.chorus || fluid_voice_gen_get(list[n], GEN_CHORUSSEND) > 0;
      // In timecents, at most 8000 (about 100 s).
      const double release = std::min(fluid_voice_gen_get(list[n], GEN_VOLENVRELEASE), 8000.0f);
      longest = std::max(longest, std::exp2(release / 1200));
    }
    voices[i] = {n, static_cast<uint64_t>(std::ceil(longest * sampleRate_ / kBlock)) + 2};
  }
  silence(s);
  // Voices starting (+) and ending (-) at each block; the ends go first.
  std::vector<std::pair<uint64_t, int64_t>> changes;
  changes.reserve(2 * plan.notes.size());
  for (const PlannedNote& n : plan.notes) {
    const auto [count, release] = voices[n.distinct];
    if (count == 0) continue;
    changes.emplace_back(n.startBlock, static_cast<int64_t>(count));
    if (n.releaseBlock != kNever) {
      changes.emplace_back(n.releaseBlock + release, -static_cast<int64_t>(count));
    }
  }
  std::sort(changes.begin(), changes.end());
  int64_t sounding = 0;
  for (const auto& [block, change] : changes) {
    sounding += change;
    if (sounding > static_cast<int64_t>(polyphony)) {
      survey.mayRunOut = true;
      break;
    }
  }
  return survey;
}

// Each voice's first block before its output levels, the note struck with
// every other voice silenced; when it has one voice, its first block.
void NoteRenderer::firstBlocks(const NoteKey& k, std::vector<VoiceStart>& voices) {
  fluid_synth_t* s = synth_->synth;
  std::array<float, kBlock> left{}, right{}, unused{};
  std::vector<fluid_voice_t*> list;
  for (size_t i = 0; i < voices.size(); ++i) {
    silence(s);
    fluid_synth_reverb_on(s, -1, 0);
    makeChorusTransparent(s);
    midi::selectProgram(s, k.channel, k.program);
    fluid_synth_noteon(s, k.channel, k.key, k.velocity);
    listVoices(s, list);
    for (size_t j = 0; j < voices.size(); ++j) {
      if (j != i && list[j]) {
        fluid_voice_gen_set(list[j], GEN_ATTENUATION, 1440);
        fluid_voice_update_param(list[j], GEN_ATTENUATION);
      }
    }
    int depth = 0;
    fluid_synth_get_cc(s, k.channel, kChorusDepth, &depth);
    float* out[2] = {left.data(), right.data()};
    float* fx[4] = {unused.data(), unused.data(), unused.data(), unused.data()};
    left.fill(0);
    right.fill(0);
    fluid_synth_process(s, static_cast<int>(kBlock), 4, fx, 2, out);
    VoiceStart& v = voices[i];
    const bool useLeft = v.levels[0] >= v.levels[1];
    const float level = useLeft ? v.levels[0] : v.levels[1];
    for (size_t f = 0; f < kBlock; ++f) v.first[f] = (useLeft ? left[f] : right[f]) / level;
  }
}

// The output levels and first block of each voice of a note played
// directly, to give it the start it has in one synthesizer.
void NoteRenderer::knowVoices(CachedNote& e) {
  if (e.voicesKnown) return;
  e.voicesKnown = true;
  bool chorus = false;
  strikeAlone(e.key, false, chorus);
  e.voices.assign(struckLevels_.size(), {});
  for (size_t i = 0; i < struckLevels_.size(); ++i) e.voices[i].levels = struckLevels_[i];
  firstBlocks(e.key, e.voices);
}

}  // namespace kov::render
