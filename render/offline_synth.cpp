#include "render/offline_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "render/block_store.h"
#include "render/direct_synth.h"
#include "render/effect_units.h"
#include "render/mixer.h"
#include "render/note_cache.h"
#include "render/note_plan.h"
#include "render/note_renderer.h"
#include "render/voice_slots.h"

namespace kov::render {
namespace {

constexpr uint64_t kBlock = kBlockFrames;
constexpr uint64_t kChunkBlocks = 64;  // 4096 frames go to the sink at a time
// The effects run over this many chunks at a time, on their own thread
// while the next ones are mixed.
constexpr size_t kEffectChunks = 8;
// Voices short of the synthesizer's number at which a song is taken to run
// out of them, a margin for what the slots do not see; from there on the
// whole song is played on one synthesizer.
constexpr size_t kVoiceMargin = 32;
}  // namespace

struct OfflineSynth::Impl {
  OfflineSynthOptions options;
  std::string soundfont;
  double sampleRate = 0;
  std::unique_ptr<NoteRenderer> renderer;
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
  VoiceSlots slots;
  BlockStore noSound;  // the store of a strike that only mends a first block
  bool alone = false;
  uint64_t totalBlocks = 0;

  // Three runs of chunks of each: one mixed on the mix helpers while the
  // next is struck and queued, and one whose effects run meanwhile. The
  // buses of each run are made when first used.
  static constexpr size_t kRuns = 3;
  std::array<std::vector<float>, kRuns> mix, sendMix;  // sends: reverb, then chorus
  std::array<std::array<std::vector<float>, kMaxBuses>, kRuns> buses;

  void prepare(std::span<const TimedMessage> messages);
  void startNote(size_t index);
  void amendDirectStart(const DirectSynth::Started& started);

  bool playAlone(size_t firstNote);
};

void OfflineSynth::Impl::prepare(std::span<const TimedMessage> messages) {
  plan = planNotes(messages);
  notes.reset(plan);
  direct->reset(plan);
}

void OfflineSynth::Impl::startNote(size_t index) {
  const PlannedNote& n = plan.notes[index];
  CachedNote& e = notes[n.distinct];
  const uint64_t maxBlocks = totalBlocks > n.startBlock ? totalBlocks - n.startBlock : 0;
  ++stats.notes;
  if (e.way == CachedNote::Way::kUndecided && feeding && notes.hasRoom()) {
    if (renderer->render(e, maxBlocks, false)) ++stats.rendered;
  }
  if (e.way != CachedNote::Way::kKept && !direct->open()) {
    // Better a note that cuts no other, or without its effects, than none.
    e.audio.clear();
    e.sends.clear();
    if (renderer->render(e, maxBlocks, true)) ++stats.rendered;
  }
  if (e.way == CachedNote::Way::kKept) {
    mixer.strike(n.startBlock, e.audio, e.sends.blocks() > 0 ? &e.sends : nullptr,
                 slots.strike(e.voices, n.startBlock), n.distinct, {e.bus, e.chorusShare});
    return;
  }
  if (!alone) renderer->knowVoices(e);
  direct->queue(n);
  ++stats.direct;
  notes.finishStrike(e);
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
  auto noteSynth = midi::newFluidInstance(impl->soundfont, options.sampleRate, nullptr, error);
  if (!noteSynth) return nullptr;
  fluid_settings_getnum(noteSynth->settings, "synth.sample-rate", &impl->sampleRate);
  impl->direct = std::make_unique<DirectSynth>(impl->soundfont, impl->sampleRate);
  impl->effects = EffectUnits::open(impl->sampleRate);
  const size_t delay = impl->effects ? static_cast<size_t>(impl->effects->chorusDelay()) : 0;
  impl->renderer = std::make_unique<NoteRenderer>(std::move(noteSynth), impl->soundfont,
                                                  impl->sampleRate, delay, impl->notes);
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
  const size_t polyphony = m.renderer->polyphony();
  m.slots.reset(polyphony > kVoiceMargin ? polyphony - kVoiceMargin : 0);
  m.totalBlocks = blockOf(frames);
  m.renderer->restart();
  m.feeding = false;
  // A song whose notes could want more voices than there are most likely
  // does (a voice lasts about its release after it is let go): it is played
  // on one synthesizer from the start, with no notes kept first for nothing.
  const NoteRenderer::Survey survey =
      m.plan.distinct.empty() ? NoteRenderer::Survey{} : m.renderer->survey(m.plan);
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
    for (size_t b = 1; b <= m.renderer->busShares().size(); ++b) {
      std::vector<float>& in = m.buses[flyingRun][b];
      if (in.empty()) continue;
      const ChannelShare share = m.renderer->busShares()[b - 1];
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
    for (size_t b = 1; b <= m.renderer->busShares().size(); ++b) {
      std::vector<float>& bus = m.buses[run][b];
      if (bus.empty()) bus.assign(kRunFrames * 2, 0.0f);
      buses[b] = bus.data() + runFrames * 2;
    }
    m.mixer.queue(cb, ce, std::span<float* const>(buses.data(), m.renderer->busShares().size() + 1),
                  sendMix);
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
