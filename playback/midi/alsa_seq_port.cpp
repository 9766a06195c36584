#include "playback/midi/alsa_seq_port.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "playback/midi/alsa_seq_event.h"
#include "playback/midi/seq_schedule.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The longest a closing port waits for what it queued to go out.
constexpr int64_t kMostCloseWaitNs = 100'000'000;

}  // namespace

struct AlsaSeqPort::Seq {
  snd_seq_t* handle = nullptr;
  int client = -1;
  int port = -1;
  int queue = -1;  // for delayed words; none: they go out at once
  SeqSchedule schedule;

  ~Seq() {
    if (!handle) return;
    // Closing drops what still waits on the queue: the last releases of a
    // humanised performance go out first.
    const int64_t wait = schedule.quietAfterNs() - steadyNs();
    if (queue >= 0 && wait > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait, kMostCloseWaitNs)));
    }
    snd_seq_close(handle);
  }

  std::optional<int64_t> queueNow() const {
    snd_seq_queue_status_t* status = nullptr;
    snd_seq_queue_status_alloca(&status);
    if (snd_seq_get_queue_status(handle, queue, status) < 0) return std::nullopt;
    const snd_seq_real_time_t* t = snd_seq_queue_status_get_real_time(status);
    return static_cast<int64_t>(t->tv_sec) * 1'000'000'000 + t->tv_nsec;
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
  // A queue of our own, running in real time, for the words that are to
  // sound a little later; without one they go out at once.
  seq->queue = snd_seq_alloc_named_queue(seq->handle, "KOV");
  if (seq->queue >= 0 && (snd_seq_start_queue(seq->handle, seq->queue, nullptr) < 0 ||
                          snd_seq_drain_output(seq->handle) < 0)) {
    snd_seq_free_queue(seq->handle, seq->queue);
    seq->queue = -1;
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
  sendDelayed(word, 0);
}

void AlsaSeqPort::sendDelayed(uint32_t word, uint32_t delayUs) {
  snd_seq_event_t ev;
  if (!buildSeqEvent(word, seq_->port, ev)) return;
  if (seq_->queue >= 0) {
    const SeqPlacement p =
        seq_->schedule.place(word, delayUs, steadyNs(), [this] { return seq_->queueNow(); });
    if (p.queued) {
      snd_seq_real_time_t at{static_cast<unsigned>(p.queueNs / 1'000'000'000),
                             static_cast<unsigned>(p.queueNs % 1'000'000'000)};
      snd_seq_ev_schedule_real(&ev, seq_->queue, 0, &at);
    }
  }
  snd_seq_event_output_direct(seq_->handle, &ev);
}

int AlsaSeqPort::client() const {
  return seq_->client;
}
int AlsaSeqPort::port() const {
  return seq_->port;
}

}  // namespace kov::midi
