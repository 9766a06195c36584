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
#include "render/run_pipeline.h"
#include "render/voice_slots.h"

namespace kov::render {
namespace {

constexpr uint64_t kBlock = kBlockFrames;
constexpr uint64_t kChunkBlocks = RunPipeline::kChunkFrames / kBlockFrames;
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

  std::unique_ptr<RunPipeline> pipeline;
  const std::atomic<bool>* stop = nullptr;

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
  pipeline->stopEffects();  // the runs before, mixed with kept notes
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
  Impl& m = *impl;
  impl->pipeline =
      std::make_unique<RunPipeline>(m.mixer, m.renderer->busShares(), [&m](size_t tag) {
        if (tag < m.notes.size()) m.notes.finishStrike(m.notes[tag]);
      });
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
void OfflineSynth::setStop(const std::atomic<bool>* stop) {
  impl_->stop = stop;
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
  m.pipeline->start(m.feeding ? m.effects.get() : nullptr, sink);
  size_t next = 0;
  // Where the run being mixed started, to mix it again on one synthesizer.
  uint64_t runStart = 0;
  size_t runFirstNote = 0;
  OfflineRenderStats runStats;
  for (uint64_t cb = 0; cb < m.totalBlocks;) {
    if (m.stop && m.stop->load(std::memory_order_relaxed)) break;
    if (m.pipeline->runStarts()) {
      runStart = cb;
      runFirstNote = next;
      runStats = m.stats;
    }
    const uint64_t ce = cb + kChunkBlocks;
    const uint64_t endFrame = ce * kBlock;
    float* mix = m.pipeline->mix();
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
    m.mixer.queue(cb, ce, m.pipeline->buses(), m.pipeline->sends());
    if (m.slots.outOfVoices() && !m.alone) {
      m.pipeline->land();  // the runs before are the song's as it is: they go on first
      if (m.playAlone(runFirstNote)) {
        m.pipeline->dropRun();
        m.stats = runStats;  // the run's notes are struck again
        next = runFirstNote;
        cb = runStart;
        continue;
      }
    }
    m.pipeline->queued(std::min<uint64_t>(frames - cb * kBlock, RunPipeline::kChunkFrames));
    cb = ce;
  }
  m.pipeline->finish();
  if (m.alone) m.stats.direct = m.stats.notes;
  m.stats.peakNoteMemory = m.notes.peak();
  // Kept notes sounded more than once.
  const uint64_t kept = m.stats.notes - m.stats.direct;
  m.stats.reused = kept >= m.stats.rendered ? kept - m.stats.rendered : 0;
}

}  // namespace kov::render
