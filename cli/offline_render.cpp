#include "cli/offline_render.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "playback/midi/midi_file_writer.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "playback/voicing.h"
#include "render/offline_synth.h"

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

uint32_t TickRate::microsecondsPerQuarter() const {
  return static_cast<uint32_t>(12000ull * static_cast<uint64_t>(k) / static_cast<uint64_t>(tempo));
}

uint64_t TickRate::firstFrameOfTick(uint64_t n, int sampleRate) const {
  return n * static_cast<uint64_t>(k) * static_cast<uint64_t>(sampleRate) /
         (static_cast<uint64_t>(tempo) * 1000u);
}

TickRate tickRateOf(const song::Song& song, const patterns::PatternBank& bank) {
  return {playback::tickPeriodConstant(patternCount(song, bank)),
          playback::tempoOfRow(song.settings.tempoIndex)};
}

bool playRangeHoldsChord(const song::Song& song) {
  // VoiceChart makes the start button's test; its results are thrown away.
  auto voiced = std::make_unique<playback::VoicedChart>();
  playback::BarTicks bar{};
  return playback::VoiceChart(song, *voiced, bar);
}

std::optional<int> performOffline(const song::Song& song, const patterns::PatternBank& bank,
                                  midi::MidiOutPort& port,
                                  const std::function<void(int tick)>& beforeTick) {
  playback::StoredTransportView view;
  auto transport = std::make_unique<playback::Transport>(song, bank, port, view);
  if (transport->clickStart(0) != playback::StartClick::kStarted) return std::nullopt;
  int ticks = 0;
  while (transport->running()) {
    beforeTick(ticks);
    transport->PlayTick();
    ++ticks;
  }
  return ticks;
}

std::optional<std::string> renderMidiFile(const song::Song& song,
                                          const patterns::PatternBank& bank) {
  midi::MidiFileWriter writer;
  writer.setTempo(tickRateOf(song, bank).microsecondsPerQuarter());
  const auto ticks = performOffline(
      song, bank, writer, [&writer](int tick) { writer.setTick(static_cast<uint32_t>(tick)); });
  if (!ticks) return std::nullopt;
  return writer.bytes();
}

std::optional<uint64_t> renderAudio(const song::Song& song, const patterns::PatternBank& bank,
                                    render::OfflineSynth& synth, const FrameSink& sink) {
  // Every message with the first frame of the tick in which it is sent.
  class Timed final : public midi::MidiOutPort {
   public:
    void send(uint32_t word) override { messages.push_back({frame, word}); }
    std::vector<render::TimedMessage> messages;
    uint64_t frame = 0;
  } timed;
  const TickRate rate = tickRateOf(song, bank);
  const int sampleRate = static_cast<int>(synth.sampleRate());
  const auto ticks = performOffline(song, bank, timed, [&](int tick) {
    timed.frame = rate.firstFrameOfTick(static_cast<uint64_t>(tick), sampleRate);
  });
  if (!ticks) return std::nullopt;
  // The release came in the last tick, at its first frame.
  const uint64_t frames =
      rate.firstFrameOfTick(static_cast<uint64_t>(*ticks - 1), sampleRate) +
      static_cast<uint64_t>(kReleaseTailSeconds) * static_cast<uint64_t>(sampleRate);
  synth.render(timed.messages, frames, sink);
  return frames;
}

}  // namespace kov::cli
