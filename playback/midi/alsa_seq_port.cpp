#include "playback/midi/alsa_seq_port.h"

#include <alsa/asoundlib.h>

#include <string>

#include "playback/midi/alsa_seq_event.h"
#include "playback/midi/short_message.h"

namespace kov::midi {

struct AlsaSeqPort::Seq {
  snd_seq_t* handle = nullptr;
  int client = -1;
  int port = -1;
  ~Seq() {
    if (handle) snd_seq_close(handle);
  }
};

AlsaSeqPort::AlsaSeqPort(std::unique_ptr<Seq> seq) : seq_(std::move(seq)) {}
AlsaSeqPort::~AlsaSeqPort() = default;

std::unique_ptr<AlsaSeqPort> AlsaSeqPort::open(std::string_view destination, OpenError& error) {
  auto seq = std::make_unique<Seq>();
  int rc = snd_seq_open(&seq->handle, "default", SND_SEQ_OPEN_OUTPUT, 0);
  if (rc < 0) {
    seq->handle = nullptr;
    error = {kSequencerOpen, std::string("ALSA sequencer not available: ") + snd_strerror(rc)};
    return nullptr;
  }
  snd_seq_set_client_name(seq->handle, "KOV");
  seq->client = snd_seq_client_id(seq->handle);
  seq->port = snd_seq_create_simple_port(
      seq->handle, "KOV", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (seq->port < 0) {
    error = {kSequencerPort,
             std::string("ALSA sequencer refused the port KOV: ") + snd_strerror(seq->port)};
    return nullptr;
  }

  if (!destination.empty()) {
    const std::string dest(destination);
    snd_seq_addr_t addr{};
    rc = snd_seq_parse_address(seq->handle, &addr, dest.c_str());
    if (rc < 0) {
      error = {kDestination,
               "ALSA sequencer destination " + dest + " not found: " + snd_strerror(rc)};
      return nullptr;
    }
    rc = snd_seq_connect_to(seq->handle, seq->port, addr.client, addr.port);
    if (rc < 0) {
      error = {kDestination, "ALSA sequencer cannot connect to " + dest + ": " + snd_strerror(rc)};
      return nullptr;
    }
  }
  error = {};
  return std::unique_ptr<AlsaSeqPort>(new AlsaSeqPort(std::move(seq)));
}

bool buildSeqEvent(uint32_t word, int sourcePort, snd_seq_event_t& ev) {
  const ShortMessage m = decodeShortMessage(word);
  snd_seq_ev_clear(&ev);
  switch (m.kind) {
    case ShortMessage::kNoteOn:
      snd_seq_ev_set_noteon(&ev, m.channel, m.data1, m.data2);
      break;
    case ShortMessage::kNoteOff:
      snd_seq_ev_set_noteoff(&ev, m.channel, m.data1, m.data2);
      break;
    case ShortMessage::kProgramChange:
      snd_seq_ev_set_pgmchange(&ev, m.channel, m.data1);
      break;
    case ShortMessage::kOther:
      return false;
  }
  snd_seq_ev_set_source(&ev, sourcePort);
  snd_seq_ev_set_subs(&ev);
  snd_seq_ev_set_direct(&ev);
  return true;
}

void AlsaSeqPort::send(uint32_t word) {
  snd_seq_event_t ev;
  if (buildSeqEvent(word, seq_->port, ev)) snd_seq_event_output_direct(seq_->handle, &ev);
}

int AlsaSeqPort::client() const {
  return seq_->client;
}
int AlsaSeqPort::port() const {
  return seq_->port;
}

}  // namespace kov::midi
