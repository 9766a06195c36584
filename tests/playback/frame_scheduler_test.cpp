#include "playback/midi/frame_scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kov::midi {
namespace {

constexpr double kRate = 48000;  // 48 frames a millisecond
constexpr int64_t kMs = 1'000'000;

int64_t msNs(double ms) {
  return static_cast<int64_t>(ms * static_cast<double>(kMs));
}

// An audio driver as the scheduler sees one: blocks of `period` frames asked
// for at the given times, each taking the messages that arrived by then.
struct Driver {
  int period = 1024;
  std::vector<int64_t> callbacks;  // steady ns of each block's request
  std::vector<int64_t> arrivals;   // steady ns of each message, in order

  // The stream frame each message was applied at.
  std::vector<int64_t> run() const {
    FrameScheduler s(kRate);
    std::vector<int64_t> applied;
    size_t next = 0;
    for (int64_t now : callbacks) {
      s.beginBlock(now, period);
      while (next < arrivals.size() && arrivals[next] <= now) {
        const int at = s.frameFor(arrivals[next]);
        if (at >= period) break;
        applied.push_back(s.framesRendered() + at);
        ++next;
      }
      s.endBlock();
    }
    return applied;
  }
};

// Frame n is due at origin + n / rate; the request for a block comes when its
// frames are `ahead` frames from being heard, plus however late the thread
// runs.
Driver steadyDriver(int period, int blocks, const std::vector<double>& lateMs) {
  Driver d;
  d.period = period;
  for (int k = 0; k < blocks; ++k) {
    const double dueMs = 1000.0 + k * period / (kRate / 1000.0);
    d.callbacks.push_back(msNs(dueMs + lateMs[static_cast<size_t>(k) % lateMs.size()]));
  }
  return d;
}

TEST(FrameScheduler, MessagesKeepTheirSpacingWhateverTheBlockAndTheLateness) {
  // Requests late by up to 9 ms, in no order; blocks of 1024 frames (21 ms),
  // one of 256 and one that the server takes four at a time.
  struct Case {
    int period;
    std::vector<double> lateMs;
  };
  const Case cases[] = {
      {1024, {0.0, 3.1, 8.7, 0.4, 5.5, 1.2, 9.0, 2.2}},
      {256, {0.0, 1.5, 4.0, 0.2, 2.9}},
      {512, {0.0, 0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    Driver d = steadyDriver(c.period, 4 * 48000 / c.period, c.lateMs);
    if (c.period == 512) {
      // The server's own block is 4 of ours: the requests come in bursts.
      for (size_t k = 0; k < d.callbacks.size(); ++k) d.callbacks[k] = d.callbacks[k / 4 * 4];
    }
    // Messages at odd times across the first seconds, several per block.
    for (double ms = 1100; ms < 4000; ms += 37.3) d.arrivals.push_back(msNs(ms));
    const std::vector<int64_t> applied = d.run();
    ASSERT_EQ(applied.size(), d.arrivals.size()) << "period " << c.period;
    for (size_t i = 1; i < applied.size(); ++i) {
      const double spacing = static_cast<double>(applied[i] - applied[0]);
      const double expected = static_cast<double>(d.arrivals[i] - d.arrivals[0]) * kRate / 1e9;
      EXPECT_NEAR(spacing, expected, 1.0) << "period " << c.period << ", message " << i;
    }
  }
}

TEST(FrameScheduler, AMessageWaitsForItsFrameOneLatencyAfterItsArrival) {
  // On time: the block at 1000 ms + k * 1024 frames. A message arriving at
  // the very start of a block belongs one block on, in the next block.
  Driver d = steadyDriver(1024, 10, {0.0});
  d.arrivals = {d.callbacks[2], d.callbacks[2] + msNs(10)};
  const std::vector<int64_t> applied = d.run();
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0], 3 * 1024);
  EXPECT_EQ(applied[1], 3 * 1024 + 480);
}

TEST(FrameScheduler, AfterAStallTheNewPaceTakesOverAndNothingGoesBack) {
  // The output stalls 100 ms at block 50 and runs on that much behind.
  Driver d = steadyDriver(1024, 300, {0.0});
  for (size_t k = 50; k < d.callbacks.size(); ++k) d.callbacks[k] += msNs(100);
  for (double ms = 1100; ms < 6000; ms += 10) d.arrivals.push_back(msNs(ms));
  const std::vector<int64_t> applied = d.run();
  ASSERT_EQ(applied.size(), d.arrivals.size());
  for (size_t i = 1; i < applied.size(); ++i) EXPECT_GE(applied[i], applied[i - 1]) << i;
  // Two windows after the stall the spacing is exact again, 100 ms later in
  // the stream than before it.
  const auto at = [&](double ms) { return applied[static_cast<size_t>((ms - 1100) / 10)]; };
  EXPECT_EQ(at(1500) - at(1100), 400 * 48);
  EXPECT_EQ(at(5000) - at(4000), 1000 * 48);
  EXPECT_EQ(at(5000) - at(1100), (3900 - 100) * 48);
}

}  // namespace
}  // namespace kov::midi
