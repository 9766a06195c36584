#include "playback/midi/alsa_seq_port.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kov::midi {
namespace {

// A second sequencer client with one input port, standing in for a synth
// that KOV plays into.
class Listener {
 public:
  Listener() {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
      seq_ = nullptr;
      return;
    }
    snd_seq_set_client_name(seq_, "kov-test-listener");
    port_ =
        snd_seq_create_simple_port(seq_, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }
  ~Listener() {
    if (seq_) snd_seq_close(seq_);
  }
  bool ok() const { return seq_ && port_ >= 0; }
  std::string address() const {
    return std::to_string(snd_seq_client_id(seq_)) + ":" + std::to_string(port_);
  }

  // Waits up to a second for each of `n` events.
  std::vector<snd_seq_event_t> receive(size_t n) {
    std::vector<snd_seq_event_t> got;
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count));
    snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
    while (got.size() < n) {
      snd_seq_event_t* ev = nullptr;
      const int rc = snd_seq_event_input(seq_, &ev);
      if (rc >= 0 && ev) {
        if (ev->type == SND_SEQ_EVENT_NOTEON || ev->type == SND_SEQ_EVENT_NOTEOFF ||
            ev->type == SND_SEQ_EVENT_PGMCHANGE) {
          got.push_back(*ev);
        }
        continue;
      }
      if (rc != -EAGAIN || ::poll(fds.data(), fds.size(), 1000) <= 0) break;
    }
    return got;
  }

 private:
  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
};

class AlsaSeq : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK);
    if (fd < 0) GTEST_SKIP() << "/dev/snd/seq cannot be opened: no ALSA sequencer here";
    ::close(fd);
  }
};

TEST_F(AlsaSeq, ConnectsToItsDestinationAndSendsThePlayersMessages) {
  Listener listener;
  ASSERT_TRUE(listener.ok());
  OpenError error;
  auto port = AlsaSeqPort::open(listener.address(), error);
  ASSERT_TRUE(port) << error.detail;

  port->send(0x05C0);
  port->send(0x5F2599);
  port->send(shortMessage(0x90, 60, 100));
  port->send(0x803C90);  // not a valid message: dropped
  port->send(shortMessage(0x80, 60, 0));

  const auto events = listener.receive(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, SND_SEQ_EVENT_PGMCHANGE);
  EXPECT_EQ(events[0].data.control.channel, 0);
  EXPECT_EQ(events[0].data.control.value, 5);
  EXPECT_EQ(events[1].type, SND_SEQ_EVENT_NOTEON);
  EXPECT_EQ(events[1].data.note.channel, 9);
  EXPECT_EQ(events[1].data.note.note, 37);
  EXPECT_EQ(events[1].data.note.velocity, 95);
  EXPECT_EQ(events[2].type, SND_SEQ_EVENT_NOTEON);
  EXPECT_EQ(events[2].data.note.note, 60);
  EXPECT_EQ(events[3].type, SND_SEQ_EVENT_NOTEOFF);
  EXPECT_EQ(events[3].data.note.note, 60);
  EXPECT_EQ(events[0].source.client, port->client());
  EXPECT_EQ(events[0].source.port, port->port());
}

TEST_F(AlsaSeq, UnknownDestinationFails) {
  OpenError error;
  auto port = AlsaSeqPort::open("no-such-kov-client:0", error);
  EXPECT_FALSE(port);
  EXPECT_EQ(error.code, kDestination);
}

TEST_F(AlsaSeq, OpensWithoutADestination) {
  OpenError error;
  auto port = AlsaSeqPort::open("", error);
  ASSERT_TRUE(port) << error.detail;
  EXPECT_GE(port->client(), 0);
  EXPECT_GE(port->port(), 0);
  port->send(shortMessage(0x90, 60, 100));  // no subscriber: goes nowhere, fails nothing
}

}  // namespace
}  // namespace kov::midi
