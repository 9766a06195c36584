#pragma once

#include <memory>
#include <string_view>

#include "playback/midi/midi_out_port.h"
#include "playback/midi/port_open.h"

namespace kov::midi {

// An ALSA sequencer client "KOV" with one output port "KOV" that other
// programs (a hardware synth, a software one) subscribe to; optionally
// connected at open to a destination "CLIENT:PORT" (numbers or a client
// name). Messages go out directly, not queued, so they are heard at once;
// a delayed one (a humanised note) goes on a queue of the port's own at its
// time, and so does a word of a key or channel that still has one waiting
// (SeqSchedule).
class AlsaSeqPort final : public MidiOutPort {
 public:
  static std::unique_ptr<AlsaSeqPort> open(std::string_view destination, OpenError& error);
  ~AlsaSeqPort() override;
  AlsaSeqPort(const AlsaSeqPort&) = delete;
  AlsaSeqPort& operator=(const AlsaSeqPort&) = delete;

  void send(uint32_t word) override;
  void sendDelayed(uint32_t word, uint32_t delayUs) override;

  int client() const;
  int port() const;

 private:
  struct Seq;
  explicit AlsaSeqPort(std::unique_ptr<Seq> seq);
  std::unique_ptr<Seq> seq_;
};

}  // namespace kov::midi
