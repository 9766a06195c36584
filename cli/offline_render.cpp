#include "cli/offline_render.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "playback/midi/key_order.h"
#include "playback/midi/midi_file_writer.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "playback/voicing.h"
#include "render/offline_synth.h"
#include "song/tempo_table.h"

namespace kov::cli {
namespace {

// The transport plays a slot outside the bank as an empty pattern; so does
// the rate.
int patternCount(const song::Song& song, const patterns::PatternBank& bank) {
  const int slot = song.settings.pattern;
  if (slot < 0 || slot >= patterns::kSlots) return 0;
  return bank.slots[static_cast<size_t>(slot)].count;
}

}  // namespace

uint32_t TickRate::microsecondsPerQuarter(int division) const {
  return static_cast<uint32_t>(1000ull * static_cast<uint64_t>(division) *
                               static_cast<uint64_t>(k) / static_cast<uint64_t>(tempo));
}

uint64_t TickRate::firstFrameOfTick(uint64_t n, int sampleRate) const {
  return n * static_cast<uint64_t>(k) * static_cast<uint64_t>(sampleRate) /
         (static_cast<uint64_t>(tempo) * 1000u);
}

uint64_t TickTimeline::firstFrame(uint64_t n, const TickRate& rate) {
  if (!started_) {
    started_ = true;
    rate_ = rate;
    fromTick_ = n;
  } else if (rate.k != rate_.k || rate.tempo != rate_.tempo) {
    fromFrame_ += rate_.firstFrameOfTick(n - fromTick_, sampleRate_);
    fromTick_ = n;
    rate_ = rate;
  }
  return fromFrame_ + rate_.firstFrameOfTick(n - fromTick_, sampleRate_);
}

FileMeter fileMeterOf(int count) {
  // A bar is 48 ticks: three quarters of 16 in 3/4 and 6/8, six of 8 in 12/8.
  switch (count) {
    case 3:
      return {{3, 2, 24}, 16};
    case 6:
      return {{6, 3, 12}, 16};
    case 12:
      return {{12, 3, 12}, 8};
    default:
      return {{4, 2, 24}, 12};
  }
}

TickRate tickRateOf(const song::Song& song, const patterns::PatternBank& bank) {
  return {song::tickPeriodConstant(patternCount(song, bank)),
          song::tempoOfRow(song.settings.tempoIndex)};
}

bool playRangeHoldsChord(const song::Song& song) {
  // VoiceChart makes the start button's test; its results are thrown away.
  auto voiced = std::make_unique<playback::VoicedChart>();
  playback::BarTicks bar{};
  return playback::VoiceChart(song, *voiced, bar);
}

std::optional<int> performOffline(
    const song::Song& song, const patterns::PatternBank& bank,
    const playback::PerformanceOptions& options, midi::MidiOutPort& port,
    const std::function<void(int tick, const TickRate& rate)>& beforeTick,
    const std::array<bool, midi::kParts>& muted) {
  playback::StoredTransportView view;
  auto transport = std::make_unique<playback::Transport>(song, bank, port, view);
  transport->setOptions(options);
  transport->setMutes(muted);
  if (transport->clickStart(0) != playback::StartClick::kStarted) return std::nullopt;
  TickRate rate = tickRateOf(song, bank);
  int ticks = 0;
  while (transport->running()) {
    rate.tempo = song::tempoOfRow(transport->tempoRow());
    beforeTick(ticks, rate);
    transport->PlayTick();
    ++ticks;
  }
  return ticks;
}

namespace {

// One writer per track, each set to the file's meter.
void setUp(midi::MidiFileWriter& writer, const FileMeter& meter, std::string name) {
  writer.setDivision(meter.division);
  writer.setTimeSignature(meter.signature);
  writer.setTrackName(std::move(name));
  // A click lasts a sixteenth in the file.
  writer.setPercussionLength(meter.division / 4u);
}

// The parts of a performance into their own writers.
class PartTracks final : public midi::MidiOutPort {
 public:
  void send(uint32_t word) override { sendPart(midi::Part::kChords, word, 0); }
  void sendPart(midi::Part part, uint32_t word, uint32_t delayUs) override {
    tracks[static_cast<size_t>(part)].sendDelayed(word, delayUs);
  }
  std::array<midi::MidiFileWriter, midi::kParts> tracks;
};

constexpr std::array<const char*, midi::kParts> kTrackNames = {"Chords", "Bass", "Drums", "Count"};

}  // namespace

std::optional<std::string> renderMidiFile(const song::Song& song, const patterns::PatternBank& bank,
                                          const playback::PerformanceOptions& options,
                                          const std::array<bool, midi::kParts>& muted) {
  // With the band a track for each part, all in the same meter and tempo,
  // kBandSubTicks file ticks to a performance tick so that a humanised note
  // is written where it sounds; without it the one track of before.
  const bool band = song.band.on;
  const FileMeter meter = fileMeterOf(patternCount(song, bank));
  const uint32_t scale = band ? kBandSubTicks : 1;
  FileMeter fileMeter = meter;
  fileMeter.division = static_cast<uint16_t>(meter.division * scale);
  midi::MidiFileWriter single;
  PartTracks parts;
  std::vector<midi::MidiFileWriter*> writers;
  if (band) {
    for (size_t i = 0; i < parts.tracks.size(); ++i) {
      setUp(parts.tracks[i], fileMeter, kTrackNames[i]);
      writers.push_back(&parts.tracks[i]);
    }
  } else {
    setUp(single, meter, song.settings.title);
    writers.push_back(&single);
  }
  midi::MidiOutPort& port = band ? static_cast<midi::MidiOutPort&>(parts) : single;
  uint32_t tempo = 0;
  const auto ticks = performOffline(
      song, bank, options, port,
      [&](int tick, const TickRate& r) {
        const uint32_t t = r.microsecondsPerQuarter(meter.division);
        for (midi::MidiFileWriter* w : writers) {
          w->setTick(static_cast<uint32_t>(tick) * scale);
          if (t != tempo) w->setTempo(t);
        }
        tempo = t;
      },
      muted);
  if (!ticks) return std::nullopt;
  // The tail in whole ticks of the last tempo, rounded up so that the file
  // runs at least as long as the audio of the same song.
  const uint64_t tailUs = 1000000ull * kReleaseTailSeconds * meter.division;
  const auto tailTicks = static_cast<uint32_t>((tailUs + tempo - 1) / tempo);
  for (midi::MidiFileWriter* w : writers) {
    w->setEndOfTrack((static_cast<uint32_t>(*ticks - 1) + tailTicks) * scale);
  }
  if (!band) return single.bytes();

  // A format 1 file: one header, then the track chunk of each writer's file.
  constexpr size_t kHeaderBytes = 14;
  std::string file = "MThd";
  file += std::string("\0\0\0\6\0\1\0", 7);
  file += static_cast<char>(writers.size());
  file += static_cast<char>(fileMeter.division >> 8);
  file += static_cast<char>(fileMeter.division & 0xFF);
  for (midi::MidiFileWriter* w : writers) file += w->bytes().substr(kHeaderBytes);
  return file;
}

std::optional<uint64_t> renderAudio(const song::Song& song, const patterns::PatternBank& bank,
                                    render::OfflineSynth& synth, const FrameSink& sink,
                                    const playback::PerformanceOptions& options,
                                    const std::array<bool, midi::kParts>& muted) {
  const int sampleRate = static_cast<int>(synth.sampleRate());
  // Every message with the first frame of the tick in which it is sent, a
  // delayed one as many frames later as its delay lasts.
  class Timed final : public midi::MidiOutPort {
   public:
    explicit Timed(int rate) : rate_(static_cast<uint64_t>(rate)) {}
    void send(uint32_t word) override { sendDelayed(word, 0); }
    void sendDelayed(uint32_t word, uint32_t delayUs) override {
      const uint64_t later = (static_cast<uint64_t>(delayUs) * rate_ + 500000) / 1000000;
      const auto at =
          static_cast<uint64_t>(order_.place(word, static_cast<int64_t>(frame + later)));
      messages.push_back({at, word});
    }
    std::vector<render::TimedMessage> messages;
    uint64_t frame = 0;

   private:
    uint64_t rate_;
    midi::KeyOrder order_;
  } timed(sampleRate);
  TickTimeline timeline(sampleRate);
  const auto ticks = performOffline(
      song, bank, options, timed,
      [&](int tick, const TickRate& r) {
        timed.frame = timeline.firstFrame(static_cast<uint64_t>(tick), r);
      },
      muted);
  if (!ticks) return std::nullopt;
  // The synthesizer takes them in the order of their frames; those of one
  // frame stay in the order sent.
  std::stable_sort(timed.messages.begin(), timed.messages.end(),
                   [](const render::TimedMessage& a, const render::TimedMessage& b) {
                     return a.frame < b.frame;
                   });
  // The release came in the last tick, at its first frame.
  const uint64_t frames =
      timed.frame + static_cast<uint64_t>(kReleaseTailSeconds) * static_cast<uint64_t>(sampleRate);
  synth.render(timed.messages, frames, sink);
  return frames;
}

}  // namespace kov::cli
