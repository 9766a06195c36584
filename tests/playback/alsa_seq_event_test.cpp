// The sequencer event each short message becomes, without a sequencer: it
// runs where /dev/snd/seq is missing too.
#include "playback/midi/alsa_seq_event.h"

#include <gtest/gtest.h>

#include "playback/midi/midi_out_port.h"

namespace kov::midi {
namespace {

TEST(AlsaSeqEvent, EachMessageBecomesItsDirectEventToTheSubscribers) {
  struct Case {
    uint32_t word;
    int type;
    int channel, data1, data2;  // note and velocity, or the program in data1
  };
  const Case cases[] = {
      {shortMessage(0x90, 60, 100), SND_SEQ_EVENT_NOTEON, 0, 60, 100},
      {shortMessage(0x99, 37, 127), SND_SEQ_EVENT_NOTEON, 9, 37, 127},
      {shortMessage(0x90, 64, 0), SND_SEQ_EVENT_NOTEON, 0, 64, 0},
      {shortMessage(0x80, 60, 0), SND_SEQ_EVENT_NOTEOFF, 0, 60, 0},
      {shortMessage(0x89, 37, 64), SND_SEQ_EVENT_NOTEOFF, 9, 37, 64},
      {shortMessage(0xC0, 24, 0), SND_SEQ_EVENT_PGMCHANGE, 0, 24, 0},
      {shortMessage(0xC9, 127, 0), SND_SEQ_EVENT_PGMCHANGE, 9, 127, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    snd_seq_event_t ev;
    ASSERT_TRUE(buildSeqEvent(c.word, 3, ev));
    EXPECT_EQ(ev.type, c.type);
    EXPECT_EQ(ev.source.port, 3);
    EXPECT_EQ(ev.dest.client, SND_SEQ_ADDRESS_SUBSCRIBERS);
    EXPECT_EQ(ev.dest.port, SND_SEQ_ADDRESS_UNKNOWN);
    EXPECT_EQ(ev.queue, SND_SEQ_QUEUE_DIRECT);
    if (c.type == SND_SEQ_EVENT_PGMCHANGE) {
      EXPECT_EQ(ev.data.control.channel, c.channel);
      EXPECT_EQ(ev.data.control.value, c.data1);
    } else {
      EXPECT_EQ(ev.data.note.channel, c.channel);
      EXPECT_EQ(ev.data.note.note, c.data1);
      EXPECT_EQ(ev.data.note.velocity, c.data2);
    }
  }
}

TEST(AlsaSeqEvent, MessagesThePlayerNeverSendsAreNotPassedOn) {
  for (const uint32_t word : {shortMessage(0xB0, 7, 100), shortMessage(0xE0, 0, 64),
                              shortMessage(0xA0, 60, 10), uint32_t{0xF8}}) {
    snd_seq_event_t ev;
    EXPECT_FALSE(buildSeqEvent(word, 0, ev)) << word;
  }
}

}  // namespace
}  // namespace kov::midi
