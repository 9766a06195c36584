#include "render/offline_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "playback/midi/short_message.h"
#include "render/block_store.h"
#include "render/direct_synth.h"
#include "render/effect_units.h"
#include "render/mixer.h"
#include "render/note_cache.h"
#include "render/note_plan.h"
#include "render/voice_slots.h"

namespace kov::render {
namespace {

constexpr uint64_t kBlock = kBlockFrames;
constexpr uint64_t kChunkBlocks = 64;  // 4096 frames go to the sink at a time
// The effects run over this many chunks at a time, on their own thread
// while the next ones are mixed.
constexpr size_t kEffectChunks = 8;
constexpr uint64_t kPieceBlocks = 16;  // a note is rendered this much at a time
// About 102 dB below full scale: a quarter of the last bit of 16-bit audio,
// under its dither.
constexpr float kSilent = 8e-6f;
// A note's release has ended once it has stayed under kSilent this long
// with no voice left (about 93 ms).
constexpr uint64_t kTailQuietBlocks = 64;
constexpr int kReverbDepth = 91;  // controllers of the channel's effect sends
constexpr int kChorusDepth = 93;
// Voices short of the synthesizer's number at which a song is taken to run
// out of them, a margin for what the slots do not see; from there on the
// whole song is played on one synthesizer.
constexpr size_t kVoiceMargin = 32;
// Buses for notes whose reverb send is a share of their sound's channels:
// one for each share, as many as a song's instruments and clicks need.
constexpr size_t kMaxBuses = 8;

// Sums over a note of the products of its sound's channels and of what it
// sends to an effect, to measure that send as a share of the channels.
struct SendSums {
  double ll = 0, lr = 0, rr = 0, sl = 0, sr = 0, ss = 0;
};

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

struct OfflineSynth::Impl {
  OfflineSynthOptions options;
  std::string soundfont;
  double sampleRate = 0;
  std::unique_ptr<midi::FluidInstance> noteSynth;  // renders one note at a time
  bool notesUsed = false;
  std::unique_ptr<DirectSynth> direct;
  // The reverb and chorus of the kept notes; null when they cannot be fed
  // exactly, and then every note is played directly.
  std::unique_ptr<EffectUnits> effects;
  bool feeding = false;  // the effects run in this render
  OfflineRenderStats stats;

  // The render in progress.
  NotePlan plan;
  NoteCache notes;
  // The threads that help mix the kept notes being sounded (before the
  // mixer, which waits for them when it goes).
  Mixer mixer;
  BlockStore scratch;      // the note being rendered
  BlockStore sendScratch;  // and its sends
  // The voices struck last on the note synthesizer, in the order it gave
  // them slots, and their output levels as the note's own.
  std::vector<fluid_voice_t*> struck;
  std::vector<VoiceLevels> struckLevels;
  VoiceSlots slots;
  BlockStore noSound;  // the store of a strike that only mends a first block
  bool alone = false;
  std::vector<float> reverbOut, chorusOut;  // the note's chorus output in each pass
  // Bus 0 is the mix itself; each further one carries the notes that send
  // this share of their sound to the reverb.
  std::vector<ChannelShare> busShares;
  uint64_t totalBlocks = 0;

  // Three runs of chunks of each: one mixed on the mix helpers while the
  // next is struck and queued, and one whose effects run meanwhile. The
  // buses of each run are made when first used.
  static constexpr size_t kRuns = 3;
  std::array<std::vector<float>, kRuns> mix, sendMix;  // sends: reverb, then chorus
  std::array<std::array<std::vector<float>, kMaxBuses>, kRuns> buses;

  void prepare(std::span<const TimedMessage> messages);
  struct Survey {
    bool chorus = false;     // a note sends to the chorus, so the effects run one
    bool mayRunOut = false;  // of voices
  };
  Survey surveyNotes();
  void startNote(size_t index);
  // `force`: keep it whatever it holds (when no second synthesizer can be
  // made).
  void renderEntry(CachedNote& entry, uint64_t maxBlocks, bool force);
  bool strikeAlone(const NoteKey& k, bool reverbAsChorus, bool& chorusSend);
  uint64_t play(const NoteKey& k, uint64_t maxBlocks, BlockStore* dry, std::vector<float>& chorus,
                bool whole, bool force, std::vector<VoiceStart>* voices, SendSums& sums);
  bool routeSends(CachedNote& entry, const SendSums& reverb, const SendSums* chorus);
  void firstBlocks(const NoteKey& k, std::vector<VoiceStart>& voices);
  void knowVoices(CachedNote& e);
  void amendDirectStart(const DirectSynth::Started& started);

  bool playAlone(size_t firstNote);
};

void OfflineSynth::Impl::prepare(std::span<const TimedMessage> messages) {
  plan = planNotes(messages);
  notes.reset(plan);
  direct->reset(plan);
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
bool OfflineSynth::Impl::strikeAlone(const NoteKey& k, bool reverbAsChorus, bool& chorusSend) {
  fluid_synth_t* s = noteSynth->synth;
  notesUsed = true;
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
    struck.clear();
    if (round == 0) struckLevels.clear();
    for (fluid_voice_t* v : voices) {
      if (!v) break;
      struck.push_back(v);
      if (round == 0) {
        // The player sends no pan or effect controllers: the generators
        // alone give the voice's levels.
        const float pan = std::clamp(fluid_voice_gen_get(v, GEN_PAN), -500.0f, 500.0f);
        struckLevels.push_back(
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
uint64_t OfflineSynth::Impl::play(const NoteKey& k, uint64_t maxBlocks, BlockStore* dry,
                                  std::vector<float>& chorus, bool whole, bool force,
                                  std::vector<VoiceStart>* voices, SendSums& sums) {
  fluid_synth_t* s = noteSynth->synth;
  constexpr size_t kPieceFrames = kPieceBlocks * kBlock;
  std::array<float, kPieceFrames> left{}, right{}, chorusLeft{}, unused{};
  chorus.clear();
  sums = {};
  // The chorus output comes `delay` frames after the sound that sent it:
  // the sound of the last frames waits here to meet it.
  const size_t delay = effects ? static_cast<size_t>(effects->chorusDelay()) : 0;
  std::array<float, 8> lagLeft{}, lagRight{};
  size_t lag = 0;
  uint64_t frame = 0;
  // Block by block while voices are watched, to see the block each ends in.
  const uint64_t piece = voices ? 1 : kPieceBlocks;
  if (voices) {
    voices->assign(struck.size(), {});
    for (size_t i = 0; i < struck.size(); ++i) {
      VoiceStart& v = (*voices)[i];
      v.levels = i < struckLevels.size() ? struckLevels[i] : VoiceLevels{};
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
      for (size_t i = 0; i < struck.size(); ++i) {
        VoiceStart& v = (*voices)[i];
        if (v.blocks == UINT32_MAX && !fluid_voice_is_playing(struck[i])) {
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
    const auto fits = [&] { return notes.fits(2 * dry->bytes() + waiting); };
    if (!force && !fits()) return 0;
    if (whole) continue;
    const bool loud =
        std::max(peakOf(left.data(), frames), peakOf(right.data(), frames)) >= kSilent;
    quiet = loud ? 0 : quiet + n;
    if (quiet >= kTailQuietBlocks && fluid_synth_get_active_voice_count(s) == 0) break;
  }
  return b;
}

void OfflineSynth::Impl::renderEntry(CachedNote& entry, uint64_t maxBlocks, bool force) {
  const NoteKey& k = entry.key;
  bool chorus = false;
  if (!strikeAlone(k, true, chorus) && !force) {
    entry.way = CachedNote::Way::kDirect;
    return;
  }
  BlockStore& audio = scratch;
  audio.reset();
  SendSums reverbSums, chorusSums;
  const uint64_t blocks =
      play(k, maxBlocks, &audio, reverbOut, false, force, &entry.voices, reverbSums);
  if (blocks == 0 && maxBlocks > 0) {
    audio.reset();
    entry.way = CachedNote::Way::kDirect;
    return;
  }
  if (chorus) {
    strikeAlone(k, false, chorus);
    play(k, blocks, nullptr, chorusOut, true, force, nullptr, chorusSums);
  } else {
    chorusOut.clear();
  }
  firstBlocks(k, entry.voices);
  // The chorus hands its input out a few frames late.
  const size_t delay = effects ? static_cast<size_t>(effects->chorusDelay()) : 0;
  const size_t frames = blocks * kBlock;
  sendScratch.reset();
  if (!routeSends(entry, reverbSums, chorus ? &chorusSums : nullptr)) {
    for (std::vector<float>* out : {&reverbOut, &chorusOut}) {
      out->erase(out->begin(), out->begin() + static_cast<ptrdiff_t>(std::min(delay, out->size())));
      out->resize(frames, 0.0f);
    }
    for (uint64_t j = 0; j < blocks; ++j) {
      sendScratch.appendBlock(&reverbOut[j * kBlock], &chorusOut[j * kBlock]);
    }
  }
  // The readings of a long note give their room back.
  constexpr size_t kKeepFloats = size_t{1} << 20;
  for (std::vector<float>* out : {&reverbOut, &chorusOut}) {
    out->clear();
    if (out->capacity() > kKeepFloats) out->shrink_to_fit();
  }
  audio.moveTrimmedTo(entry.audio, kSilent);
  sendScratch.moveTrimmedTo(entry.sends, kSilent);
  const auto fits = [&] { return notes.fits(entry.bytes()); };
  if (!force && !fits()) {
    entry.audio.clear();
    entry.sends.clear();
    entry.way = CachedNote::Way::kDirect;
    return;
  }
  notes.keep(entry);
  ++stats.rendered;
}

// Whether the note's sends are shares of its sound's channels, as when its
// voices have one pan and one send level (most instruments) or are two: it
// then keeps no sends of its own but goes to the bus of its reverb share.
// The shares are measured on the note, and taken only where they give its
// sends to within 100 dB.
bool OfflineSynth::Impl::routeSends(CachedNote& entry, const SendSums& reverb,
                                    const SendSums* chorus) {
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
    while (bus < busShares.size() && !(near(busShares[bus].left, reverbShare.left) &&
                                       near(busShares[bus].right, reverbShare.right))) {
      ++bus;
    }
    if (bus == busShares.size()) {
      if (bus + 1 >= kMaxBuses) return false;
      busShares.push_back(reverbShare);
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
OfflineSynth::Impl::Survey OfflineSynth::Impl::surveyNotes() {
  Survey survey;
  fluid_synth_t* s = noteSynth->synth;
  notesUsed = true;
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
    voices[i] = {n, static_cast<uint64_t>(std::ceil(longest * sampleRate / kBlock)) + 2};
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

void OfflineSynth::Impl::startNote(size_t index) {
  const PlannedNote& n = plan.notes[index];
  CachedNote& e = notes[n.distinct];
  const uint64_t maxBlocks = totalBlocks > n.startBlock ? totalBlocks - n.startBlock : 0;
  ++stats.notes;
  if (e.way == CachedNote::Way::kUndecided && feeding && notes.hasRoom()) {
    renderEntry(e, maxBlocks, false);
  }
  if (e.way != CachedNote::Way::kKept && !direct->open()) {
    // Better a note that cuts no other, or without its effects, than none.
    e.audio.clear();
    e.sends.clear();
    renderEntry(e, maxBlocks, true);
  }
  if (e.way == CachedNote::Way::kKept) {
    mixer.strike(n.startBlock, e.audio, e.sends.blocks() > 0 ? &e.sends : nullptr,
                 slots.strike(e.voices, n.startBlock), n.distinct, {e.bus, e.chorusShare});
    return;
  }
  if (!alone) knowVoices(e);
  direct->queue(n);
  ++stats.direct;
  notes.finishStrike(e);
}

// Each voice's first block before its output levels, the note struck with
// every other voice silenced; when it has one voice, its first block.
void OfflineSynth::Impl::firstBlocks(const NoteKey& k, std::vector<VoiceStart>& voices) {
  fluid_synth_t* s = noteSynth->synth;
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
void OfflineSynth::Impl::knowVoices(CachedNote& e) {
  if (e.voicesKnown) return;
  e.voicesKnown = true;
  bool chorus = false;
  strikeAlone(e.key, false, chorus);
  e.voices.assign(struckLevels.size(), {});
  for (size_t i = 0; i < struckLevels.size(); ++i) e.voices[i].levels = struckLevels[i];
  firstBlocks(e.key, e.voices);
}

// A note just started on the direct synthesizer fades each voice in from
// the levels that voice had last there; in one synthesizer it would from
// those of the slot it would take. The difference goes to the mix with the
// note's first block.
void OfflineSynth::Impl::amendDirectStart(const DirectSynth::Started& started) {
  if (started.voices.empty() || started.distinct >= notes.size() || alone) return;
  const CachedNote& e = notes[started.distinct];
  std::shared_ptr<Mixer::FirstBlock> amends;
  for (size_t i = 0; i < started.voices.size(); ++i) {
    fluid_voice_t* v = started.voices[i];
    const VoiceLevels own = i < e.voices.size() ? e.voices[i].levels : VoiceLevels{};
    const VoiceLevels inOne = slots.take(started.block, v, started.id, own);
    const VoiceLevels here = direct->exchangeLevels(v, own);
    if (i < e.voices.size()) VoiceSlots::addFade(amends, e.voices[i], inOne, here);
  }
  if (amends) mixer.strike(started.block, noSound, nullptr, amends, SIZE_MAX);
}

// Drops the kept notes and plays the song from frame 0 on a fresh
// synthesizer of the usual kind, with every program change and the first
// `firstNote` notes of the plan (those struck before the chunks to be mixed
// again), so that its output is the whole song's; the notes that follow
// are played on it as they are struck. The kept notes and the synthesizer
// before go first, to make room. False when no synthesizer can be made:
// the notes are then kept again as they come.
bool OfflineSynth::Impl::playAlone(size_t firstNote) {
  if (feeding) effects->finish();  // the run before, mixed with kept notes
  mixer.clear();
  notes.dropAll();
  slots.reset(0);
  direct->reset(plan);
  if (!direct->open(Jobs{options.jobs}.synthCores())) {
    for (size_t i = 0; i < notes.size(); ++i) notes[i].way = CachedNote::Way::kUndecided;
    return false;
  }
  alone = true;
  feeding = false;
  for (size_t i = 0; i < firstNote; ++i) direct->queue(plan.notes[i]);
  return true;
}

OfflineSynth::OfflineSynth(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<OfflineSynth> OfflineSynth::open(const OfflineSynthOptions& options,
                                                 midi::OpenError& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->notes = NoteCache(options.noteMemoryBytes);
  impl->soundfont = midi::resolveSoundfont(options.soundfont, error);
  if (impl->soundfont.empty()) return nullptr;
  impl->noteSynth = midi::newFluidInstance(impl->soundfont, options.sampleRate, nullptr, error);
  if (!impl->noteSynth) return nullptr;
  fluid_settings_getnum(impl->noteSynth->settings, "synth.sample-rate", &impl->sampleRate);
  impl->direct = std::make_unique<DirectSynth>(impl->soundfont, impl->sampleRate);
  impl->effects = EffectUnits::open(impl->sampleRate);
  // Threads besides the render's own mix the chunks where many kept notes
  // sound, while the render strikes the next ones.
  impl->mixer.share(Jobs{options.jobs}.mixHelpers());
  return std::unique_ptr<OfflineSynth>(new OfflineSynth(std::move(impl)));
}

double OfflineSynth::sampleRate() const {
  return impl_->sampleRate;
}
const std::string& OfflineSynth::soundfont() const {
  return impl_->soundfont;
}
const OfflineRenderStats& OfflineSynth::stats() const {
  return impl_->stats;
}

void OfflineSynth::render(std::span<const TimedMessage> messages, uint64_t frames,
                          const FrameSink& sink) {
  Impl& m = *impl_;
  m.stats = {};
  m.prepare(messages);
  m.mixer.clear();
  m.alone = false;
  const auto polyphony =
      static_cast<size_t>(std::max(0, fluid_synth_get_polyphony(m.noteSynth->synth)));
  m.slots.reset(polyphony > kVoiceMargin ? polyphony - kVoiceMargin : 0);
  m.busShares.clear();
  m.totalBlocks = blockOf(frames);
  // Fresh synthesizers, so that a render does not depend on the one before
  // it: a reset leaves the reverb's modulation where it was.
  if (m.notesUsed) {
    midi::OpenError error;
    if (auto fresh = midi::newFluidInstance(m.soundfont, m.sampleRate, nullptr, error)) {
      m.noteSynth = std::move(fresh);
      m.notesUsed = false;
    }
  }
  m.feeding = false;
  // A song whose notes could want more voices than there are most likely
  // does (a voice lasts about its release after it is let go): it is played
  // on one synthesizer from the start, with no notes kept first for nothing.
  const Impl::Survey survey = m.plan.distinct.empty() ? Impl::Survey{} : m.surveyNotes();
  if (survey.mayRunOut) m.playAlone(0);
  m.feeding = !m.alone && m.effects && !m.plan.distinct.empty() && m.effects->start(survey.chorus);
  constexpr size_t kChunkFrames = kChunkBlocks * kBlock;
  constexpr size_t kRunFrames = kEffectChunks * kChunkFrames;
  for (size_t i = 0; i < Impl::kRuns; ++i) {
    m.mix[i].assign(kRunFrames * 2, 0.0f);
    m.sendMix[i].assign(kRunFrames * 2, 0.0f);
    for (std::vector<float>& bus : m.buses[i]) std::fill(bus.begin(), bus.end(), 0.0f);
  }

  const auto ended = [&m](size_t distinct) {
    if (distinct < m.notes.size()) m.notes.finishStrike(m.notes[distinct]);
  };
  size_t run = 0;          // the run being struck and queued
  uint64_t runFrames = 0;  // queued in it so far
  // The run whose chunks are mixed on the helpers meanwhile.
  bool flying = false;
  size_t flyingRun = 0;
  uint64_t flyingFrames = 0, flyingSounding = 0;
  // The run whose effects run, and how many of its frames go to the sink.
  size_t pendingRun = 0;
  uint64_t pending = 0;
  // Hands the pending run to the sink; its effects have run.
  const auto emit = [&] {
    if (pending == 0) return;
    const std::vector<float>& done = m.mix[pendingRun];
    for (uint64_t at = 0; at < pending; at += kChunkFrames) {
      const uint64_t n = std::min<uint64_t>(pending - at, kChunkFrames);
      sink(std::span<const float>(done.data() + at * 2, static_cast<size_t>(n) * 2));
    }
    pending = 0;
  };
  // Once the run in flight is mixed, its buses go into its mix and sends
  // (and are silent again after it, as before a run), and its effects start
  // once they are done with the pending run, which then goes to the sink
  // while they run.
  const auto land = [&] {
    if (!flying) return;
    flying = false;
    m.mixer.land(ended);
    float* mix = m.mix[flyingRun].data();
    float* sendMix = m.sendMix[flyingRun].data();
    for (size_t b = 1; b <= m.busShares.size(); ++b) {
      std::vector<float>& in = m.buses[flyingRun][b];
      if (in.empty()) continue;
      const ChannelShare share = m.busShares[b - 1];
      for (size_t i = 0; i < flyingFrames; ++i) {
        mix[2 * i] += in[2 * i];
        mix[2 * i + 1] += in[2 * i + 1];
        sendMix[2 * i] += share.left * in[2 * i] + share.right * in[2 * i + 1];
      }
      std::fill_n(in.begin(), flyingFrames * 2, 0.0f);
    }
    if (m.feeding) m.effects->begin(sendMix, static_cast<size_t>(flyingFrames), mix);
    emit();
    pendingRun = flyingRun;
    pending = flyingSounding;
  };
  // The run queued goes to the helpers to be mixed, the one before it lands.
  const auto hand = [&](uint64_t sounding) {
    land();
    m.mixer.launch();
    flying = true;
    flyingRun = run;
    flyingFrames = runFrames;
    flyingSounding = sounding;
    run = (run + 1) % Impl::kRuns;
    runFrames = 0;
  };
  size_t next = 0;
  uint64_t sounding = 0;  // frames of the run that go to the sink
  // Where the run being mixed started, to mix it again on one synthesizer.
  uint64_t runStart = 0;
  size_t runFirstNote = 0;
  OfflineRenderStats runStats;
  for (uint64_t cb = 0; cb < m.totalBlocks;) {
    if (runFrames == 0) {
      runStart = cb;
      runFirstNote = next;
      runStats = m.stats;
    }
    const uint64_t ce = cb + kChunkBlocks;
    const uint64_t endFrame = ce * kBlock;
    float* mix = m.mix[run].data() + runFrames * 2;
    float* sendMix = m.sendMix[run].data() + runFrames * 2;
    std::fill_n(mix, kChunkFrames * 2, 0.0f);
    std::fill_n(sendMix, kChunkFrames * 2, 0.0f);
    // The notes and the direct synthesizer's messages in the order sent,
    // that synthesizer played up to each note, so that the slots are taken
    // as in one synthesizer.
    for (;;) {
      const bool noteDue = next < m.plan.notes.size() && m.plan.notes[next].onFrame < endFrame;
      const DirectMessage* dm = m.direct->next(endFrame);
      if (!noteDue && !dm) break;
      if (noteDue) {
        const PlannedNote& n = m.plan.notes[next];
        const bool messageFirst =
            dm && std::tuple(dm->frame, dm->order, dm->rank) < std::tuple(n.onFrame, n.onOrder, 1);
        if (!messageFirst) {
          m.direct->renderUntil(n.onFrame, cb * kBlock, mix);
          m.startNote(next++);
          continue;
        }
      }
      m.amendDirectStart(m.direct->playNext(cb * kBlock, mix));
    }
    m.direct->renderUntil(endFrame, cb * kBlock, mix);
    std::array<float*, kMaxBuses> buses{};
    buses[0] = mix;
    for (size_t b = 1; b <= m.busShares.size(); ++b) {
      std::vector<float>& bus = m.buses[run][b];
      if (bus.empty()) bus.assign(kRunFrames * 2, 0.0f);
      buses[b] = bus.data() + runFrames * 2;
    }
    m.mixer.queue(cb, ce, std::span<float* const>(buses.data(), m.busShares.size() + 1), sendMix);
    if (m.slots.outOfVoices() && !m.alone) {
      land();  // the runs before are the song's as it is: they go on first
      if (m.playAlone(runFirstNote)) {
        m.stats = runStats;  // the run's notes are struck again
        next = runFirstNote;
        cb = runStart;
        runFrames = 0;
        sounding = 0;
        continue;
      }
    }
    sounding += std::min<uint64_t>(frames - cb * kBlock, kChunkFrames);
    runFrames += kChunkFrames;
    if (runFrames == kRunFrames) {
      hand(sounding);
      sounding = 0;
    }
    cb = ce;
  }
  if (runFrames > 0) hand(sounding);
  land();
  if (m.feeding) m.effects->finish();
  emit();
  if (m.alone) m.stats.direct = m.stats.notes;
  m.stats.peakNoteMemory = m.notes.peak();
  // Kept notes sounded more than once.
  const uint64_t kept = m.stats.notes - m.stats.direct;
  m.stats.reused = kept >= m.stats.rendered ? kept - m.stats.rendered : 0;
}

}  // namespace kov::render
