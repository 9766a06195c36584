#include "render/offline_synth.h"

#include <algorithm>
#include <array>
#include <queue>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "playback/midi/short_message.h"
#include "render/block_store.h"
#include "render/mixer.h"
#include "render/note_plan.h"

namespace kov::render {
namespace {

using midi::decodeShortMessage;
using midi::ShortMessage;

constexpr uint64_t kBlock = kBlockFrames;
constexpr uint64_t kChunkBlocks = 64;  // 4096 frames go to the sink at a time
constexpr uint64_t kPieceBlocks = 16;  // a note is rendered this much at a time
// About 102 dB below full scale: a quarter of the last bit of 16-bit audio,
// under its dither.
constexpr float kSilent = 8e-6f;
// A note's tail (its release, then its reverb) has ended once it has stayed
// under kSilent this long with no voice left (about 93 ms).
constexpr uint64_t kTailQuietBlocks = 64;
// Chorus shows in a note's output within its delay, a few tens of ms: a note
// whose first 64 blocks (93 ms) carry none has no chorus send.
constexpr uint64_t kChorusWatchBlocks = 64;

struct Entry {
  enum class Way { kUndecided, kKept, kDirect };
  NoteKey key;
  Way way = Way::kUndecided;
  uint64_t unfinished = 0;  // strikes not yet sounded to their end
  BlockStore audio;
};

// A message for the synthesizer that plays the notes not kept, in the order
// the performance sent it.
struct DirectMessage {
  uint64_t frame = 0;
  size_t order = 0;
  // A note released by the Note On of the same key gets a Note Off of that
  // message's order: it goes first, as FluidSynth releases the old voices
  // before it starts the new ones.
  int rank = 1;  // 0 for such a Note Off
  uint32_t word = 0;
  bool operator>(const DirectMessage& o) const {
    if (frame != o.frame) return frame > o.frame;
    if (order != o.order) return order > o.order;
    return rank > o.rank;
  }
};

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
  std::unique_ptr<midi::FluidInstance> notes;  // renders one note at a time
  bool notesUsed = false;
  std::unique_ptr<midi::FluidInstance> direct;  // made when first needed
  OfflineRenderStats stats;

  // The render in progress.
  NotePlan plan;
  std::vector<Entry> entries;
  std::priority_queue<DirectMessage, std::vector<DirectMessage>, std::greater<>> directQueue;
  Mixer mixer;         // kept notes being sounded
  BlockStore scratch;  // the note being rendered
  uint64_t totalBlocks = 0;
  size_t memory = 0;

  // The direct synthesizer's state. Once it plays, it runs from the
  // performance's frame 0 to the end, as one synthesizer would, so that its
  // chorus and reverb sweep in step with a synthesizer that plays the whole
  // song.
  bool directPlaying = false;
  uint64_t directRendered = 0;  // frames
  std::array<int, 16> programs{};
  std::vector<float> directBuffer;

  std::vector<float> mix;

  void prepare(std::span<const TimedMessage> messages);
  void startNote(size_t index);
  // `force`: keep it whatever it holds (when no second synthesizer can be
  // made), its chorus mixed in as it comes out.
  void renderEntry(Entry& entry, uint64_t maxBlocks, bool force);
  bool voicesKeepable(fluid_synth_t* synth) const;
  void finishOccurrence(Entry& entry);

  bool ensureDirect();
  void applyDirect(const DirectMessage& m, uint64_t chunkStart);
  void renderDirectUntil(uint64_t frame, uint64_t chunkStart);
};

void OfflineSynth::Impl::prepare(std::span<const TimedMessage> messages) {
  plan = planNotes(messages);
  entries = std::vector<Entry>(plan.distinct.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].key = plan.distinct[i];
    entries[i].unfinished = plan.strikes[i];
  }
  directQueue = {};
  for (const PlannedProgram& p : plan.programs) directQueue.push({p.frame, p.order, 1, p.word});
}

bool OfflineSynth::Impl::voicesKeepable(fluid_synth_t* synth) const {
  std::vector<fluid_voice_t*> voices(static_cast<size_t>(fluid_synth_get_polyphony(synth)) + 1,
                                     nullptr);
  fluid_synth_get_voicelist(synth, voices.data(), static_cast<int>(voices.size()), -1);
  for (fluid_voice_t* v : voices) {
    if (!v) break;
    if (fluid_voice_gen_get(v, GEN_CHORUSSEND) > 0) return false;
    if (fluid_voice_gen_get(v, GEN_EXCLUSIVECLASS) != 0) return false;
  }
  return true;
}

void OfflineSynth::Impl::renderEntry(Entry& entry, uint64_t maxBlocks, bool force) {
  fluid_synth_t* s = notes->synth;
  const NoteKey& k = entry.key;
  notesUsed = true;
  silence(s);
  fluid_synth_chorus_on(s, -1, 1);
  midi::selectProgram(s, k.channel, k.program);
  fluid_synth_noteon(s, k.channel, k.key, k.velocity);
  if (!force && !voicesKeepable(s)) {
    entry.way = Entry::Way::kDirect;
    return;
  }

  constexpr size_t kPieceFrames = kPieceBlocks * kBlock;
  std::array<float, kPieceFrames> left{}, right{}, chorusLeft{}, chorusRight{};
  BlockStore& audio = scratch;
  audio.reset();
  bool watching = true;
  uint64_t quiet = 0;
  for (uint64_t b = 0; b < maxBlocks;) {
    if (b == k.heldBlocks) fluid_synth_noteoff(s, k.channel, k.key);
    uint64_t n = std::min(kPieceBlocks, maxBlocks - b);
    if (b < k.heldBlocks) n = std::min(n, k.heldBlocks - b);
    if (watching) n = std::min(n, kChorusWatchBlocks - b);
    const size_t frames = n * kBlock;
    std::fill_n(left.begin(), frames, 0.0f);
    std::fill_n(right.begin(), frames, 0.0f);
    std::fill_n(chorusLeft.begin(), frames, 0.0f);
    std::fill_n(chorusRight.begin(), frames, 0.0f);
    // Dry sound and reverb into left/right, chorus apart.
    float* out[2] = {left.data(), right.data()};
    float* fx[4] = {left.data(), right.data(), force ? left.data() : chorusLeft.data(),
                    force ? right.data() : chorusRight.data()};
    fluid_synth_process(s, static_cast<int>(frames), 4, fx, 2, out);
    if (watching && !force) {
      if (peakOf(chorusLeft.data(), frames) > 0 || peakOf(chorusRight.data(), frames) > 0) {
        audio.reset();
        entry.way = Entry::Way::kDirect;
        return;
      }
      if (b + n >= kChorusWatchBlocks) {
        watching = false;
        fluid_synth_chorus_on(s, -1, 0);
      }
    }
    for (uint64_t j = 0; j < n; ++j) audio.appendBlock(&left[j * kBlock], &right[j * kBlock]);
    b += n;
    // A note that would not fit in the memory left is played directly.
    if (!force && memory + audio.bytes() > options.noteMemoryBytes) {
      audio.reset();
      entry.way = Entry::Way::kDirect;
      return;
    }
    const bool loud =
        std::max(peakOf(left.data(), frames), peakOf(right.data(), frames)) >= kSilent;
    quiet = loud ? 0 : quiet + n;
    if (quiet >= kTailQuietBlocks && fluid_synth_get_active_voice_count(s) == 0) break;
  }
  audio.moveTrimmedTo(entry.audio, kSilent);
  entry.way = Entry::Way::kKept;
  memory += entry.audio.bytes();
  stats.peakNoteMemory = std::max(stats.peakNoteMemory, memory);
  ++stats.rendered;
}

void OfflineSynth::Impl::finishOccurrence(Entry& entry) {
  if (--entry.unfinished == 0 && entry.way == Entry::Way::kKept) {
    memory -= entry.audio.bytes();
    entry.audio.clear();
  }
}

void OfflineSynth::Impl::startNote(size_t index) {
  const PlannedNote& n = plan.notes[index];
  Entry& e = entries[n.distinct];
  const uint64_t maxBlocks = totalBlocks > n.startBlock ? totalBlocks - n.startBlock : 0;
  ++stats.notes;
  if (e.way == Entry::Way::kUndecided && memory < options.noteMemoryBytes) {
    renderEntry(e, maxBlocks, false);
  }
  if (e.way != Entry::Way::kKept && !ensureDirect()) {
    // Better a chorus that sweeps with the note than no note at all.
    e.audio.clear();
    renderEntry(e, maxBlocks, true);
  }
  if (e.way == Entry::Way::kKept) {
    mixer.strike(n.startBlock, e.audio, n.distinct);
    return;
  }
  // Played on the synthesizer among the others, from its own Note On to the
  // message that released it (a repeated key's Note On releases as a Note
  // Off does, so a Note Off stands for either).
  const uint32_t key = uint32_t{n.key.key} << 8;
  directQueue.push(
      {n.onFrame, n.onOrder, 1, (0x90u | n.key.channel) | key | (uint32_t{n.key.velocity} << 16)});
  if (n.releaseBlock != kNever) {
    directQueue.push({n.offFrame, n.offOrder, 0, (0x80u | n.key.channel) | key});
  }
  ++stats.direct;
  finishOccurrence(e);
}

bool OfflineSynth::Impl::ensureDirect() {
  if (direct) return true;
  midi::OpenError error;
  direct = midi::newFluidInstance(soundfont, sampleRate, nullptr, error);
  return direct != nullptr;
}

void OfflineSynth::Impl::renderDirectUntil(uint64_t frame, uint64_t chunkStart) {
  if (!directPlaying) return;
  const uint64_t chunkFrame = chunkStart * kBlock;
  while (directRendered < frame) {
    // What comes before the chunk is the silence before the first direct
    // note: rendered only to keep the effects' clock, and dropped.
    const uint64_t at = directRendered;
    const uint64_t until = at < chunkFrame ? chunkFrame : frame;
    const auto n = static_cast<int>(std::min<uint64_t>(until - at, kChunkBlocks * kBlock));
    directBuffer.resize(static_cast<size_t>(n) * 2);
    fluid_synth_write_float(direct->synth, n, directBuffer.data(), 0, 2, directBuffer.data(), 1, 2);
    if (at >= chunkFrame) {
      float* out = mix.data() + (at - chunkFrame) * 2;
      for (size_t i = 0; i < directBuffer.size(); ++i) out[i] += directBuffer[i];
    }
    directRendered += static_cast<uint64_t>(n);
  }
}

void OfflineSynth::Impl::applyDirect(const DirectMessage& dm, uint64_t chunkStart) {
  const ShortMessage m = decodeShortMessage(dm.word);
  if (m.kind == ShortMessage::kProgramChange) programs[m.channel] = m.data1;
  if (!direct) return;
  if (!directPlaying) {
    if (m.kind != ShortMessage::kNoteOn) return;
    // Starts with the programs chosen so far, from frame 0.
    for (int ch = 0; ch < 16; ++ch) {
      if (programs[static_cast<size_t>(ch)] >= 0) {
        midi::selectProgram(direct->synth, ch, programs[static_cast<size_t>(ch)]);
      }
    }
    directPlaying = true;
    directRendered = 0;
  }
  renderDirectUntil(dm.frame, chunkStart);
  midi::playShortMessage(direct->synth, m);
}

OfflineSynth::OfflineSynth(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<OfflineSynth> OfflineSynth::open(const OfflineSynthOptions& options,
                                                 midi::OpenError& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->soundfont = midi::resolveSoundfont(options.soundfont, error);
  if (impl->soundfont.empty()) return nullptr;
  impl->notes = midi::newFluidInstance(impl->soundfont, options.sampleRate, nullptr, error);
  if (!impl->notes) return nullptr;
  fluid_settings_getnum(impl->notes->settings, "synth.sample-rate", &impl->sampleRate);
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
  m.memory = 0;
  m.totalBlocks = blockOf(frames);
  m.programs.fill(-1);
  // Fresh synthesizers, so that a render does not depend on the one before
  // it: a reset leaves the reverb's modulation where it was.
  if (m.notesUsed) {
    midi::OpenError error;
    if (auto fresh = midi::newFluidInstance(m.soundfont, m.sampleRate, nullptr, error)) {
      m.notes = std::move(fresh);
      m.notesUsed = false;
    }
  }
  m.direct.reset();
  m.directPlaying = false;
  m.mix.assign(kChunkBlocks * kBlock * 2, 0.0f);

  const auto ended = [&m](size_t distinct) { m.finishOccurrence(m.entries[distinct]); };
  size_t next = 0;
  for (uint64_t cb = 0; cb < m.totalBlocks; cb += kChunkBlocks) {
    const uint64_t ce = cb + kChunkBlocks;
    const uint64_t endFrame = ce * kBlock;
    std::fill(m.mix.begin(), m.mix.end(), 0.0f);
    // Every note struck before the chunk's end is settled first, so that
    // the direct synthesizer gets its messages in the order sent.
    while (next < m.plan.notes.size() && m.plan.notes[next].onFrame < endFrame) {
      m.startNote(next++);
    }
    while (!m.directQueue.empty() && m.directQueue.top().frame < endFrame) {
      const DirectMessage dm = m.directQueue.top();
      m.directQueue.pop();
      m.applyDirect(dm, cb);
    }
    m.renderDirectUntil(endFrame, cb);
    m.mixer.mix(cb, ce, m.mix.data(), ended);
    const uint64_t n = std::min<uint64_t>(frames - cb * kBlock, kChunkBlocks * kBlock);
    sink(std::span<const float>(m.mix.data(), static_cast<size_t>(n) * 2));
  }
  // Kept notes sounded more than once.
  const uint64_t kept = m.stats.notes - m.stats.direct;
  m.stats.reused = kept >= m.stats.rendered ? kept - m.stats.rendered : 0;
}

}  // namespace kov::render
