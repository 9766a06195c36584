#include "playback/midi/seq_schedule.h"

#include <gtest/gtest.h>

#include <optional>

#include "playback/midi/midi_out_port.h"

namespace kov::midi {
namespace {

constexpr int64_t kMs = 1'000'000;
// The queue's clock began 5 s after the steady clock's zero.
constexpr int64_t kQueueBehind = 5000 * kMs;

TEST(SeqSchedule, ADelayedWordIsQueuedAndWhatWouldOvertakeItWaitsBehindIt) {
  struct Step {
    const char* what;
    uint32_t word;
    uint32_t delayUs;
    int64_t steadyNs;
    bool queued;
    int64_t queueNs;  // when queued
  };
  const int64_t t0 = kQueueBehind + 10 * kMs;  // steady time of the first step
  const int64_t q0 = 10 * kMs;                 // the queue's time then
  const Step steps[] = {
      {"a strike on the tick goes out at once", shortMessage(0x90, 60, 100), 0, t0, false, 0},
      {"a delayed strike is queued", shortMessage(0x90, 62, 100), 3000, t0 + kMs, true,
       q0 + 4 * kMs},
      {"its release just after (a stop) waits for it", shortMessage(0x80, 62, 0), 0,
       t0 + kMs + kMs / 2, true, q0 + 4 * kMs},
      {"another key's release goes out at once", shortMessage(0x80, 60, 0), 0, t0 + kMs + kMs / 2,
       false, 0},
      {"a program waits for all of its channel", shortMessage(0xC0, 5), 0, t0 + 2 * kMs, true,
       q0 + 4 * kMs},
      {"another channel goes out at once", shortMessage(0x91, 64, 100), 0, t0 + 2 * kMs, false, 0},
      {"a note waits for its channel's program", shortMessage(0x90, 60, 100), 0, t0 + 2 * kMs, true,
       q0 + 4 * kMs},
      {"a later delayed strike keeps its own time", shortMessage(0x90, 67, 100), 2000, t0 + 3 * kMs,
       true, q0 + 5 * kMs},
      {"once the queue has surely played it, at once again", shortMessage(0x80, 62, 0), 0,
       t0 + 4 * kMs + SeqSchedule::kSettleNs + 1, false, 0},
  };
  SeqSchedule schedule;
  int reads = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = reads;
    const SeqPlacement p = schedule.place(s.word, s.delayUs, s.steadyNs, [&] {
      ++reads;
      return std::optional<int64_t>(s.steadyNs - kQueueBehind);
    });
    EXPECT_EQ(p.queued, s.queued);
    if (s.queued) {
      EXPECT_EQ(p.queueNs, s.queueNs);
    }
    // The queue's clock is read only for a word that goes on it.
    EXPECT_EQ(reads - before, s.queued ? 1 : 0);
  }
  EXPECT_EQ(schedule.quietAfterNs(), t0 + 3 * kMs + 2 * kMs + SeqSchedule::kSettleNs);

  // A queue whose clock cannot be read: the word goes out at once.
  SeqSchedule unread;
  const SeqPlacement p =
      unread.place(shortMessage(0x90, 60, 100), 3000, t0, [] { return std::optional<int64_t>(); });
  EXPECT_FALSE(p.queued);
}

}  // namespace
}  // namespace kov::midi
