#include "bench/render_segments.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/midi/short_message.h"
#include "playback/midi/synth_port.h"

namespace kov::bench {
namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint8_t kPercussionChannel = 9;

struct TimedMessage {
  uint64_t frame;
  uint32_t word;
};

// Takes down what the performance sends, each message at the first frame of
// its tick, where renderAudio hands it to the synth.
class MessageRecorder final : public midi::MidiOutPort {
 public:
  void send(uint32_t word) override { messages.push_back({frame, word}); }
  uint64_t frame = 0;
  std::vector<TimedMessage> messages;
};

bool isNoteMessage(uint32_t word) {
  const auto kind = midi::decodeShortMessage(word).kind;
  return kind == midi::ShortMessage::kNoteOn || kind == midi::ShortMessage::kNoteOff;
}

// From the first Note On of a key to the Note Off that releases it (kNever
// when none does). A key struck again while it sounds stays one span from
// its first strike: the earlier voice may still be dying away. A drum on
// the percussion channel is a single stroke that dies away by itself, with
// or without a Note Off (the count click never gets one): its span ends
// where it starts.
struct NoteSpan {
  uint64_t on;
  uint64_t off;
};

std::vector<NoteSpan> noteSpans(const std::vector<TimedMessage>& messages) {
  std::array<uint64_t, 16 * 128> since;
  since.fill(kNever);
  std::vector<NoteSpan> spans;
  for (const TimedMessage& m : messages) {
    const midi::ShortMessage s = midi::decodeShortMessage(m.word);
    if (s.kind != midi::ShortMessage::kNoteOn && s.kind != midi::ShortMessage::kNoteOff) continue;
    uint64_t& open = since[static_cast<size_t>(s.channel) * 128 + s.data1];
    const bool strike = s.kind == midi::ShortMessage::kNoteOn && s.data2 > 0;
    if (strike && s.channel == kPercussionChannel) {
      spans.push_back({m.frame, m.frame});
    } else if (strike) {
      if (open == kNever) open = m.frame;
    } else if (open != kNever) {
      spans.push_back({open, m.frame});
      open = kNever;
    }
  }
  for (const uint64_t open : since) {
    if (open != kNever) spans.push_back({open, kNever});
  }
  return spans;
}

struct Segment {
  uint64_t first;  // the first message played
  uint64_t start;  // the synth's first frame
  uint64_t from;   // the first frame kept
  uint64_t to;     // one past the last
};

// The frame of a segment's first message: early enough to strike every note
// that may still sound at `from`, and to let the reverb and chorus fill as
// they would have.
uint64_t firstMessageFrame(uint64_t from, const std::vector<NoteSpan>& spans, uint64_t settle) {
  uint64_t start = from > settle ? from - settle : 0;
  for (const NoteSpan& span : spans) {
    const bool heard = span.on < from && (span.off == kNever || span.off + settle > from);
    if (heard) start = std::min(start, span.on);
  }
  return start;
}

// Plays the messages into a fresh synth from the segment's first message on,
// as renderAudio does (each after the frames before it are rendered), and
// keeps the frames [from, to).
void renderSegment(midi::SynthPort& synth, const std::vector<TimedMessage>& messages,
                   const Segment& seg, std::vector<int16_t>& out) {
  out.assign(static_cast<size_t>(seg.to - seg.from) * 2, 0);
  std::vector<int16_t> discard;
  uint64_t at = seg.start;
  auto renderUntil = [&](uint64_t frame) {
    constexpr uint64_t kChunk = 4096;
    frame = std::min(frame, seg.to);
    while (at < frame) {
      const uint64_t end = std::min({frame, at + kChunk, at < seg.from ? seg.from : frame});
      const auto frames = static_cast<int>(end - at);
      int16_t* into;
      if (at < seg.from) {
        discard.resize(static_cast<size_t>(frames) * 2);
        into = discard.data();
      } else {
        into = out.data() + (at - seg.from) * 2;
      }
      synth.renderFrames(frames, into);
      at = end;
    }
  };

  // The program changes sent before the first message hold for the notes
  // struck after it.
  auto it = messages.begin();
  for (; it != messages.end() && it->frame < seg.first; ++it) {
    if (!isNoteMessage(it->word)) synth.send(it->word);
  }
  for (; it != messages.end() && it->frame < seg.to; ++it) {
    renderUntil(it->frame);
    synth.send(it->word);
  }
  renderUntil(seg.to);
}

}  // namespace

std::optional<uint64_t> renderAudioInSegments(const song::Song& song,
                                              const patterns::PatternBank& bank,
                                              const SynthMaker& makeSynth, int sampleRate,
                                              const cli::FrameSink& sink,
                                              const SegmentLayout& layout) {
  const cli::TickRate rate = cli::tickRateOf(song, bank);
  MessageRecorder recorder;
  const auto ticks = cli::performOffline(song, bank, recorder, [&](int tick) {
    recorder.frame = rate.firstFrameOfTick(static_cast<uint64_t>(tick), sampleRate);
  });
  if (!ticks) return std::nullopt;
  const uint64_t total =
      rate.firstFrameOfTick(static_cast<uint64_t>(*ticks - 1), sampleRate) +
      static_cast<uint64_t>(cli::kReleaseTailSeconds) * static_cast<uint64_t>(sampleRate);

  const uint64_t length = std::max<uint64_t>(layout.segmentFrames, 1);
  const uint64_t align = std::max<uint64_t>(layout.alignFrames, 1);
  const std::vector<NoteSpan> spans = noteSpans(recorder.messages);
  std::vector<Segment> segments;
  for (uint64_t from = 0; from < total; from += length) {
    const uint64_t first = firstMessageFrame(from, spans, layout.settleFrames);
    segments.push_back({first, first / align * align, from, std::min(total, from + length)});
  }

  // The first synth opens here, before any thread: FluidSynth sets up its
  // shared tables with the first synth it makes.
  std::unique_ptr<midi::SynthPort> first = makeSynth();
  if (!first) return std::nullopt;

  const size_t count = segments.size();
  size_t threads = layout.threads > 0 ? static_cast<size_t>(layout.threads)
                                      : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, count);
  // Segments rendered or being rendered but not yet sunk: one per thread and
  // one waiting, so that memory stays bounded however long the song.
  const size_t window = threads + 1;

  struct Slot {
    std::vector<int16_t> frames;
    bool done = false;
    bool failed = false;
  };
  std::vector<Slot> slots(count);
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;
  size_t sunk = 0;
  bool abandon = false;

  auto work = [&] {
    for (;;) {
      size_t k;
      std::unique_ptr<midi::SynthPort> synth;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return abandon || next >= count || next < sunk + window; });
        if (abandon || next >= count) return;
        k = next++;
        if (k == 0) synth = std::move(first);
      }
      if (!synth) synth = makeSynth();
      std::vector<int16_t> frames;
      if (synth) renderSegment(*synth, recorder.messages, segments[k], frames);
      synth.reset();
      {
        std::lock_guard lock(mutex);
        slots[k].frames = std::move(frames);
        slots[k].failed = slots[k].frames.empty() && segments[k].to > segments[k].from;
        slots[k].done = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);

  bool ok = true;
  for (size_t k = 0; k < count && ok; ++k) {
    std::vector<int16_t> frames;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[k].done; });
      ok = !slots[k].failed;
      frames = std::move(slots[k].frames);
    }
    if (ok) sink(frames);
    {
      std::lock_guard lock(mutex);
      ++sunk;
      if (!ok) abandon = true;
    }
    changed.notify_all();
  }
  for (std::thread& t : pool) t.join();
  if (!ok) return std::nullopt;
  return total;
}

}  // namespace kov::bench
