#include "playback/midi/offline_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <queue>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

// FluidSynth renders in blocks of 64 frames and applies a message at the
// start of the first block it has not yet rendered.
constexpr uint64_t kBlock = 64;
constexpr uint64_t kChunkBlocks = 64;  // 4096 frames go to the sink at a time
constexpr uint64_t kPieceBlocks = 16;  // a note is rendered this much at a time
constexpr uint64_t kNever = UINT64_MAX;
// About 102 dB below full scale: a quarter of the last bit of 16-bit audio,
// under its dither.
constexpr float kSilent = 8e-6f;
// A note's tail (its release, then its reverb) has ended once it has stayed
// under kSilent this long with no voice left (about 93 ms).
constexpr uint64_t kTailQuietBlocks = 64;
// The synthesizer for the other notes rests once it has been silent with no
// voice for about 1.5 s; it is reset before it plays again.
constexpr uint64_t kRestQuietBlocks = 1024;
// Chorus shows in a note's output within its delay, a few tens of ms: a note
// whose first 64 blocks (93 ms) carry none has no chorus send.
constexpr uint64_t kChorusWatchBlocks = 64;

constexpr uint64_t blockOf(uint64_t frame) {
  return (frame + kBlock - 1) / kBlock;
}

// Round to nearest for |x| < 2^22, without a call into the math library.
inline float roundToInt(float x) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  return (x + kMagic) - kMagic;
}

float peakOf(const float* samples, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// What makes two notes sound the same, sample for sample.
struct NoteKey {
  uint8_t channel = 0;
  uint8_t program = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  uint64_t heldBlocks = kNever;  // from its first block to its release
  auto operator<=>(const NoteKey&) const = default;
};

struct Note {
  uint64_t startBlock = 0;
  uint64_t onFrame = 0;
  size_t onOrder = 0;  // position of its Note On among the messages
  uint64_t releaseBlock = kNever;
  uint64_t offFrame = 0;
  size_t offOrder = 0;  // of the message that released it
  NoteKey key;
  size_t entry = 0;
};

// A note rendered on its own, with a scale for each block so that a quiet
// tail keeps as many significant bits as the attack: 16-bit stereo, and
// 8-bit for blocks under kNarrowPeak (about −66 dB), where the rounding
// error of 8 bits still stays some 120 dB under full scale.
constexpr float kNarrowPeak = 1.0f / 2048;

template <typename Sample>
void quantize(const float* left, const float* right, float inverse, Sample* out) {
  for (uint64_t i = 0; i < kBlock; ++i) {
    out[2 * i] = static_cast<Sample>(roundToInt(left[i] * inverse));
    out[2 * i + 1] = static_cast<Sample>(roundToInt(right[i] * inverse));
  }
}

template <typename Sample>
void addScaled(const Sample* in, float scale, float* out) {
  for (uint64_t i = 0; i < 2 * kBlock; ++i) out[i] += static_cast<float>(in[i]) * scale;
}

class Rendering {
 public:
  uint64_t blocks() const { return blocks_.size(); }
  size_t bytes() const {
    return wide_.size() * sizeof(int16_t) + narrow_.size() + blocks_.size() * sizeof(Block);
  }

  void appendBlock(const float* left, const float* right) {
    const float peak = std::max(peakOf(left, kBlock), peakOf(right, kBlock));
    const bool narrow = peak < kNarrowPeak;
    const float scale = peak / (narrow ? 127.0f : 32767.0f);
    const float inverse = peak > 0 ? 1.0f / scale : 0.0f;
    if (narrow) {
      blocks_.push_back({scale, static_cast<uint32_t>(narrow_.size() / (2 * kBlock)) | kNarrowBit});
      narrow_.resize(narrow_.size() + 2 * kBlock);
      quantize(left, right, inverse, narrow_.data() + narrow_.size() - 2 * kBlock);
    } else {
      blocks_.push_back({scale, static_cast<uint32_t>(wide_.size() / (2 * kBlock))});
      wide_.resize(wide_.size() + 2 * kBlock);
      quantize(left, right, inverse, wide_.data() + wide_.size() - 2 * kBlock);
    }
  }

  // Drops the silent blocks at the end into a rendering of the exact size;
  // this one, the scratch, keeps its room for the next note.
  void moveTrimmedTo(Rendering& kept) {
    size_t n = blocks_.size();
    while (n > 0 && blocks_[n - 1].peak() < kSilent) --n;
    size_t wide = 0, narrow = 0;
    for (size_t b = 0; b < n; ++b) (blocks_[b].narrow() ? narrow : wide) += 2 * kBlock;
    kept.blocks_.assign(blocks_.begin(), blocks_.begin() + static_cast<ptrdiff_t>(n));
    kept.wide_.assign(wide_.begin(), wide_.begin() + static_cast<ptrdiff_t>(wide));
    kept.narrow_.assign(narrow_.begin(), narrow_.begin() + static_cast<ptrdiff_t>(narrow));
    reset();
  }

  void clear() {
    blocks_ = {};
    wide_ = {};
    narrow_ = {};
  }
  void reset() {
    blocks_.clear();
    wide_.clear();
    narrow_.clear();
  }

  // Adds blocks [from, from + count) into interleaved stereo at `out`.
  void mixInto(uint64_t from, uint64_t count, float* out) const {
    for (uint64_t b = from; b < from + count; ++b, out += 2 * kBlock) {
      const Block& block = blocks_[b];
      if (block.narrow()) {
        addScaled(narrow_.data() + block.first(), block.scale, out);
      } else {
        addScaled(wide_.data() + block.first(), block.scale, out);
      }
    }
  }

 private:
  static constexpr uint32_t kNarrowBit = 0x80000000u;
  struct Block {
    float scale;
    uint32_t place;  // its number among the wide or the narrow blocks, kNarrowBit if narrow
    bool narrow() const { return (place & kNarrowBit) != 0; }
    size_t first() const { return size_t{place & ~kNarrowBit} * 2 * kBlock; }
    float peak() const { return scale * (narrow() ? 127.0f : 32767.0f); }
  };
  std::vector<Block> blocks_;
  std::vector<int16_t> wide_;
  std::vector<int8_t> narrow_;
};

struct Entry {
  enum class Way { kUndecided, kKept, kDirect };
  NoteKey key;
  Way way = Way::kUndecided;
  uint64_t unfinished = 0;  // occurrences not yet sounded to their end
  Rendering audio;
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
  std::unique_ptr<FluidInstance> notes;  // renders one note at a time
  bool notesUsed = false;
  std::unique_ptr<FluidInstance> direct;  // made when first needed
  OfflineRenderStats stats;

  // The render in progress.
  std::vector<Note> plan;
  std::vector<Entry> entries;
  std::priority_queue<DirectMessage, std::vector<DirectMessage>, std::greater<>> directQueue;
  std::vector<size_t> sounding;  // kept notes being mixed
  Rendering scratch;             // the note being rendered
  uint64_t totalBlocks = 0;
  size_t memory = 0;

  // The direct synthesizer's state. Its frame 0 is the performance's frame
  // `origin`, a block boundary.
  bool directAwake = false;
  bool directFresh = true;
  uint64_t directOrigin = 0;
  uint64_t directRendered = 0;
  uint64_t directQuiet = 0;
  float directChunkPeak = 0;
  std::array<int, 16> programs{};
  std::vector<float> directBuffer;

  std::vector<float> mix;
  std::vector<int16_t> pcm;
  uint32_t ditherState = 0x9E3779B9u;

  void planNotes(std::span<const TimedMessage> messages);
  void startNote(size_t index);
  // `force`: keep it whatever it holds (when no second synthesizer can be
  // made), its chorus mixed in as it comes out.
  void renderEntry(Entry& entry, uint64_t maxBlocks, bool force);
  bool voicesKeepable(fluid_synth_t* synth) const;
  void finishOccurrence(Entry& entry);
  void mixKept(uint64_t chunkStart, uint64_t chunkEnd);

  bool ensureDirect();
  void applyDirect(const DirectMessage& m, uint64_t chunkStart);
  void renderDirectUntil(uint64_t frame, uint64_t chunkStart);
  void restDirectWhenQuiet(uint64_t chunkBlocks);

  void emit(size_t frames, const FrameSink& sink);
  float dither();
};

void OfflineSynth::Impl::planNotes(std::span<const TimedMessage> messages) {
  plan.clear();
  entries.clear();
  directQueue = {};
  std::array<uint8_t, 16> program{};
  // The note sounding on each channel and key: a Note Off ends it, and so
  // does a new Note On of the same key, which FluidSynth answers by
  // releasing the earlier voices.
  std::vector<std::array<int64_t, 128>> held(16);
  for (auto& keys : held) keys.fill(-1);

  for (size_t i = 0; i < messages.size(); ++i) {
    const ShortMessage m = decodeShortMessage(messages[i].word);
    const uint64_t frame = messages[i].frame;
    switch (m.kind) {
      case ShortMessage::kProgramChange:
        program[m.channel] = m.data1;
        directQueue.push({frame, i, 1, messages[i].word});
        break;
      case ShortMessage::kNoteOn:
      case ShortMessage::kNoteOff: {
        int64_t& sounding = held[m.channel][m.data1];
        if (sounding >= 0) {
          Note& n = plan[static_cast<size_t>(sounding)];
          n.releaseBlock = blockOf(frame);
          n.offFrame = frame;
          n.offOrder = i;
          sounding = -1;
        }
        // A Note On with velocity 0 is a Note Off.
        if (m.kind == ShortMessage::kNoteOn && m.data2 > 0) {
          Note n;
          n.startBlock = blockOf(frame);
          n.onFrame = frame;
          n.onOrder = i;
          n.key = {m.channel, program[m.channel], m.data1, m.data2, kNever};
          sounding = static_cast<int64_t>(plan.size());
          plan.push_back(n);
        }
        break;
      }
      case ShortMessage::kOther:
        break;
    }
  }

  std::map<NoteKey, size_t> index;
  for (Note& n : plan) {
    if (n.releaseBlock != kNever) n.key.heldBlocks = n.releaseBlock - n.startBlock;
    const auto [it, added] = index.emplace(n.key, entries.size());
    if (added) {
      entries.emplace_back();
      entries.back().key = n.key;
    }
    n.entry = it->second;
    ++entries[n.entry].unfinished;
  }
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
  fluid_synth_program_change(s, k.channel, k.program);
  fluid_synth_noteon(s, k.channel, k.key, k.velocity);
  if (!force && !voicesKeepable(s)) {
    entry.way = Entry::Way::kDirect;
    return;
  }

  constexpr size_t kPieceFrames = kPieceBlocks * kBlock;
  std::array<float, kPieceFrames> left{}, right{}, chorusLeft{}, chorusRight{};
  Rendering& audio = scratch;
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
  audio.moveTrimmedTo(entry.audio);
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
  const Note& n = plan[index];
  Entry& e = entries[n.entry];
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
    sounding.push_back(index);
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

void OfflineSynth::Impl::mixKept(uint64_t chunkStart, uint64_t chunkEnd) {
  for (size_t i = 0; i < sounding.size();) {
    const Note& n = plan[sounding[i]];
    Entry& e = entries[n.entry];
    const uint64_t end = n.startBlock + e.audio.blocks();
    const uint64_t from = std::max(chunkStart, n.startBlock);
    const uint64_t to = std::min(chunkEnd, end);
    if (to > from) {
      e.audio.mixInto(from - n.startBlock, to - from,
                      mix.data() + (from - chunkStart) * 2 * kBlock);
    }
    if (end <= chunkEnd) {
      finishOccurrence(e);
      sounding[i] = sounding.back();
      sounding.pop_back();
    } else {
      ++i;
    }
  }
}

bool OfflineSynth::Impl::ensureDirect() {
  if (direct) return true;
  OpenError error;
  direct = newFluidInstance(soundfont, sampleRate, nullptr, error);
  return direct != nullptr;
}

void OfflineSynth::Impl::renderDirectUntil(uint64_t frame, uint64_t chunkStart) {
  if (!directAwake || frame <= directOrigin) return;
  const uint64_t target = frame - directOrigin;
  while (directRendered < target) {
    const uint64_t at = directOrigin + directRendered;  // >= the chunk's first frame
    const auto n =
        static_cast<int>(std::min<uint64_t>(target - directRendered, kChunkBlocks * kBlock));
    directBuffer.resize(static_cast<size_t>(n) * 2);
    fluid_synth_write_float(direct->synth, n, directBuffer.data(), 0, 2, directBuffer.data(), 1, 2);
    float* out = mix.data() + (at - chunkStart * kBlock) * 2;
    for (size_t i = 0; i < directBuffer.size(); ++i) out[i] += directBuffer[i];
    directChunkPeak = std::max(directChunkPeak, peakOf(directBuffer.data(), directBuffer.size()));
    directRendered += static_cast<uint64_t>(n);
  }
}

void OfflineSynth::Impl::applyDirect(const DirectMessage& dm, uint64_t chunkStart) {
  const ShortMessage m = decodeShortMessage(dm.word);
  if (m.kind == ShortMessage::kProgramChange) programs[m.channel] = m.data1;
  if (!direct) return;
  if (!directAwake) {
    if (m.kind != ShortMessage::kNoteOn) return;
    // Wakes up at the block where the Note On takes effect, as it was
    // when it went to rest, apart from the programs chosen meanwhile.
    if (!directFresh) silence(direct->synth);
    directFresh = false;
    for (int ch = 0; ch < 16; ++ch) {
      if (programs[static_cast<size_t>(ch)] >= 0) {
        fluid_synth_program_change(direct->synth, ch, programs[static_cast<size_t>(ch)]);
      }
    }
    directAwake = true;
    directOrigin = blockOf(dm.frame) * kBlock;
    directRendered = 0;
    directQuiet = 0;
  }
  renderDirectUntil(dm.frame, chunkStart);
  playShortMessage(direct->synth, m);
}

void OfflineSynth::Impl::restDirectWhenQuiet(uint64_t chunkBlocks) {
  if (!directAwake) return;
  const bool silent =
      directChunkPeak < kSilent && fluid_synth_get_active_voice_count(direct->synth) == 0;
  directQuiet = silent ? directQuiet + chunkBlocks : 0;
  if (directQuiet >= kRestQuietBlocks) directAwake = false;
}

float OfflineSynth::Impl::dither() {
  // Triangular dither of up to one step either way: the difference of two
  // uniform values, the two halves of one draw.
  ditherState ^= ditherState << 13;
  ditherState ^= ditherState >> 17;
  ditherState ^= ditherState << 5;
  const auto high = static_cast<float>(ditherState >> 16);
  const auto low = static_cast<float>(ditherState & 0xFFFF);
  return (high - low) * (1.0f / 65536.0f);
}

void OfflineSynth::Impl::emit(size_t frames, const FrameSink& sink) {
  pcm.resize(frames * 2);
  for (size_t i = 0; i < frames * 2; ++i) {
    const float v = std::clamp(mix[i] * 32767.0f + dither(), -32768.0f, 32767.0f);
    pcm[i] = static_cast<int16_t>(roundToInt(v));
  }
  sink(pcm);
}

OfflineSynth::OfflineSynth(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<OfflineSynth> OfflineSynth::open(const OfflineSynthOptions& options,
                                                 OpenError& error) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->soundfont = resolveSoundfont(options.soundfont, error);
  if (impl->soundfont.empty()) return nullptr;
  impl->notes = newFluidInstance(impl->soundfont, options.sampleRate, nullptr, error);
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
  m.planNotes(messages);
  m.sounding.clear();
  m.memory = 0;
  m.totalBlocks = blockOf(frames);
  m.programs.fill(-1);
  // Fresh synthesizers, so that a render does not depend on the one before
  // it: a reset leaves the reverb's modulation where it was.
  if (m.notesUsed) {
    OpenError error;
    if (auto fresh = newFluidInstance(m.soundfont, m.sampleRate, nullptr, error)) {
      m.notes = std::move(fresh);
      m.notesUsed = false;
    }
  }
  m.direct.reset();
  m.directAwake = false;
  m.directFresh = true;
  m.mix.assign(kChunkBlocks * kBlock * 2, 0.0f);
  m.ditherState = 0x9E3779B9u;

  size_t next = 0;
  for (uint64_t cb = 0; cb < m.totalBlocks; cb += kChunkBlocks) {
    const uint64_t ce = cb + kChunkBlocks;
    const uint64_t endFrame = ce * kBlock;
    std::fill(m.mix.begin(), m.mix.end(), 0.0f);
    m.directChunkPeak = 0;
    // Every note struck before the chunk's end is settled first, so that
    // the direct synthesizer gets its messages in the order sent.
    while (next < m.plan.size() && m.plan[next].onFrame < endFrame) m.startNote(next++);
    while (!m.directQueue.empty() && m.directQueue.top().frame < endFrame) {
      const DirectMessage dm = m.directQueue.top();
      m.directQueue.pop();
      m.applyDirect(dm, cb);
    }
    m.renderDirectUntil(endFrame, cb);
    m.restDirectWhenQuiet(kChunkBlocks);
    m.mixKept(cb, ce);
    m.emit(static_cast<size_t>(std::min<uint64_t>(frames - cb * kBlock, kChunkBlocks * kBlock)),
           sink);
  }
  // Kept notes sounded more than once.
  const uint64_t kept = m.stats.notes - m.stats.direct;
  m.stats.reused = kept >= m.stats.rendered ? kept - m.stats.rendered : 0;
}

}  // namespace kov::midi
