// The offline renderer against the one synthesizer playing the same
// messages in time, as the live player's synthesizer does.
#include "render/offline_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "playback/midi/synth_port.h"
#include "render/direct_synth.h"
#include "render/mixer.h"
#include "test_soundfont.h"

namespace kov::render {

using midi::OpenError;
using midi::shortMessage;
using midi::SynthPort;
namespace {

constexpr uint64_t kRate = 44100;

using Pcm = std::vector<int16_t>;  // interleaved stereo

// A backing figure as the player sends it: a program, then a chord struck
// every `step` frames (the previous one released first, in the same tick),
// a click on the percussion channel every other strike, never released,
// and the last chord released after `strikes` strikes. `up` transposes the
// chord.
std::vector<TimedMessage> backing(uint8_t program, int strikes, uint64_t step, uint64_t start,
                                  uint8_t up = 0) {
  const uint8_t chord[] = {static_cast<uint8_t>(48 + up), static_cast<uint8_t>(60 + up),
                           static_cast<uint8_t>(64 + up), static_cast<uint8_t>(67 + up),
                           static_cast<uint8_t>(70 + up)};
  std::vector<TimedMessage> m;
  m.push_back({0, shortMessage(0xC0, program)});
  for (int s = 0; s <= strikes; ++s) {
    const uint64_t at = start + static_cast<uint64_t>(s) * step;
    if (s > 0) {
      for (uint8_t n : chord) m.push_back({at, shortMessage(0x90, n, 0)});
    }
    if (s == strikes) break;
    if (s % 2 == 0) {
      m.push_back({at, shortMessage(0xC9, 1)});
      m.push_back({at, shortMessage(0x99, 37, 95)});
    }
    for (uint8_t n : chord) m.push_back({at, shortMessage(0x90, n, s % 2 ? 70 : 100)});
  }
  return m;
}

// The same messages through the live player's synthesizer: each sent once
// the audio before its frame has been rendered.
Pcm renderLive(const std::string& font, const std::vector<TimedMessage>& messages,
               uint64_t frames) {
  OpenError error;
  auto synth = SynthPort::open({.soundfont = font, .audioDevice = false}, error);
  EXPECT_TRUE(synth) << error.detail;
  Pcm pcm(frames * 2);
  uint64_t done = 0;
  auto until = [&](uint64_t frame) {
    while (done < frame) {
      const auto n = static_cast<int>(std::min<uint64_t>(frame - done, 4096));
      synth->renderFrames(n, pcm.data() + done * 2);
      done += static_cast<uint64_t>(n);
    }
  };
  for (const TimedMessage& t : messages) {
    until(t.frame);
    synth->send(t.word);
  }
  until(frames);
  return pcm;
}

Pcm renderOffline(OfflineSynth& synth, const std::vector<TimedMessage>& messages, uint64_t frames) {
  Pcm pcm;
  Dither dither;
  synth.render(messages, frames, [&](std::span<const float> part) {
    pcm.resize(pcm.size() + part.size());
    dither.to16(part.data(), part.size(), pcm.data() + pcm.size() - part.size());
  });
  return pcm;
}

double rmsDb(const Pcm& a, const Pcm* minus = nullptr, size_t shift = 0) {
  double sum = 0;
  for (size_t i = 0; i + shift < a.size(); ++i) {
    const double v = a[i + shift] - (minus ? (*minus)[i] : 0);
    sum += v * v;
  }
  return 10 * std::log10(sum / static_cast<double>(a.size()) + 1e-12);
}

int maxDifference(const Pcm& a, const Pcm& b) {
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

size_t firstLoudFrame(const Pcm& a, int threshold) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i]) > threshold) return i / 2;
  }
  return a.size() / 2;
}

class OfflineRender : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = test::testSoundfont();
    if (font_.empty()) {
      GTEST_SKIP() << "no General MIDI soundfont installed (apt-get install timgm6mb-soundfont)";
    }
  }
  std::unique_ptr<OfflineSynth> open(size_t noteMemory = OfflineSynthOptions{}.noteMemoryBytes) {
    OpenError error;
    auto synth = OfflineSynth::open({.soundfont = font_, .noteMemoryBytes = noteMemory}, error);
    EXPECT_TRUE(synth) << error.detail;
    return synth;
  }
  bool timgm6mb() const { return font_.find("TimGM6mb") != std::string::npos; }
  std::string font_;
};

// One step of 16-bit audio is -90.3 dBFS; 32 steps are -60.2 dBFS.
constexpr int kSixtyDbDown = 32;

TEST_F(OfflineRender, SoundsAsTheOneSynthesizerWithEveryNoteRenderedOnce) {
  // Strikes 5512 frames (86.125 blocks) apart fall at a different place in
  // a block each time; the first comes 0.3 s in, after silence.
  const auto messages = backing(0, 12, 5512, 13230);
  const uint64_t frames = 13230 + 12 * 5512 + 2 * kRate;
  const Pcm live = renderLive(font_, messages, frames);
  auto synth = open();
  const Pcm offline = renderOffline(*synth, messages, frames);
  ASSERT_EQ(offline.size(), live.size());

  // Reverb included, no sample lies more than 60 dB under full scale off
  // the one synthesizer's; half a millisecond late would be far more.
  const double music = rmsDb(live);
  EXPECT_GT(music, 40.0);
  EXPECT_LE(maxDifference(offline, live), kSixtyDbDown);
  EXPECT_GT(rmsDb(offline, &live, 2 * 22), music - 20) << "the check cannot see a shift";
  // The first strike starts on the same frame: the first block at or after
  // its message. Before it, only dither; 80 is well above it and still in
  // the first samples of the attack.
  EXPECT_EQ(firstLoudFrame(offline, 80), firstLoudFrame(live, 80));
  EXPECT_GE(firstLoudFrame(offline, 80), 13230u);
  EXPECT_LE(firstLoudFrame(offline, 80), 13230u + 64);

  // Five chord notes at two velocities, one length; the clicks at their
  // spacing, and the last one, which nothing releases.
  const OfflineRenderStats& s = synth->stats();
  EXPECT_EQ(s.notes, 12u * 5 + 6);
  EXPECT_EQ(s.direct, 0u);
  EXPECT_LE(s.rendered, 5u * 2 * 2 + 3);
  EXPECT_EQ(s.reused, s.notes - s.rendered);
  EXPECT_GT(s.peakNoteMemory, 0u);

  // A render does not depend on the one before it.
  renderOffline(*synth, backing(0, 3, 7000, 0, 5), 3 * kRate);
  EXPECT_EQ(renderOffline(*synth, messages, frames), offline);
}

TEST_F(OfflineRender, RunsOneReverbAndOneChorusOverTheSendsOfAllNotes) {
  if (!timgm6mb()) GTEST_SKIP() << "needs TimGM6mb, whose strings and Electric Piano 2 have chorus";
  // Strings (program 48: five voices a note, panned apart, each with its
  // own sends), Electric Piano 2 (one voice, chorus), the piano (reverb
  // only), with clicks struck again before their sound has ended and never
  // released; the first chord at frame 0, where the effects start, or two
  // seconds in. Every note is kept, and the one synthesizer's reverb and
  // chorus come out of the sums of the notes' sends.
  struct Case {
    uint8_t program;
    uint64_t start;
    bool chords;
  };
  for (const Case c : {Case{48, 0, true}, Case{48, 2 * kRate + 37, true}, Case{5, 0, true},
                       Case{5, 2 * kRate + 37, true}, Case{0, 0, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "program " << int{c.program} << " from " << c.start
                                    << (c.chords ? "" : ", clicks alone"));
    std::vector<TimedMessage> messages;
    for (const TimedMessage& t : backing(c.program, 8, 11025, c.start)) {
      if (c.chords || (t.word & 0x0F) == 9) messages.push_back(t);
    }
    const uint64_t frames = c.start + 8 * 11025 + kRate;
    const Pcm live = renderLive(font_, messages, frames);
    auto synth = open();
    const Pcm offline = renderOffline(*synth, messages, frames);
    EXPECT_EQ(synth->stats().direct, 0u);
    EXPECT_GT(rmsDb(live), 40.0);
    // A click struck again starts as in the one synthesizer, to the dither.
    EXPECT_LE(maxDifference(offline, live), c.chords ? kSixtyDbDown : 4);
  }
}

TEST_F(OfflineRender, NotesBeyondTheMemoryForKeptNotesArePlayedOnTheSynthesizer) {
  const auto messages = backing(0, 8, 8820, 0);
  const uint64_t frames = 8 * 8820 + kRate;
  const Pcm live = renderLive(font_, messages, frames);

  // No memory: everything is played as live play plays it, from frame 0.
  auto none = open(0);
  const Pcm direct = renderOffline(*none, messages, frames);
  EXPECT_EQ(none->stats().direct, none->stats().notes);
  EXPECT_EQ(none->stats().peakNoteMemory, 0u);
  EXPECT_LE(maxDifference(direct, live), 4);

  // Room for some: the rest are played directly, and the memory is kept to.
  constexpr size_t kRoom = 400 * 1024;
  auto some = open(kRoom);
  const Pcm mixed = renderOffline(*some, messages, frames);
  const OfflineRenderStats& s = some->stats();
  EXPECT_GT(s.rendered, 0u);
  EXPECT_GT(s.direct, 0u);
  EXPECT_LE(s.peakNoteMemory, kRoom);
  // Each voice starts as in the one synthesizer, whose slots the kept and
  // the direct notes share: fading in from the levels of the slot's last
  // voice, or from nothing.
  EXPECT_LE(maxDifference(mixed, live), kSixtyDbDown);

  // Bells ring on for seconds, clicks stop soon: the notes played directly
  // take slots of clicks kept and fresh ones where they would not on a
  // synthesizer of their own.
  const auto bells = backing(14, 12, 8820, 4410);
  const uint64_t bellFrames = 4410 + 12 * 8820 + 2 * kRate;
  auto little = open(200 * 1024);
  const Pcm bellsMixed = renderOffline(*little, bells, bellFrames);
  EXPECT_GT(little->stats().rendered, 0u);
  EXPECT_GT(little->stats().direct, 0u);
  EXPECT_LE(maxDifference(bellsMixed, renderLive(font_, bells, bellFrames)), kSixtyDbDown);
}

TEST_F(OfflineRender, ASongThatWouldRunOutOfVoicesIsPlayedAsTheOneSynthesizerStealsThem) {
  // Tubular bells ring for seconds: struck every 20 ms, they want far more
  // voices than one synthesizer has, which then takes the oldest. That is
  // clear from their release before any is kept: the whole song is played
  // on one synthesizer.
  const auto messages = backing(14, 150, 882, 4410);
  const uint64_t frames = 4410 + 150 * 882 + 2 * kRate;
  const Pcm live = renderLive(font_, messages, frames);
  auto synth = open();
  const Pcm offline = renderOffline(*synth, messages, frames);
  ASSERT_EQ(offline.size(), live.size());
  EXPECT_LE(maxDifference(offline, live), kSixtyDbDown);
  EXPECT_GT(synth->stats().direct, 0u);
  EXPECT_EQ(synth->stats().peakNoteMemory, 0u);
  // The same when most notes would be played directly for want of memory.
  auto little = open(200 * 1024);
  EXPECT_LE(maxDifference(renderOffline(*little, messages, frames), live), kSixtyDbDown);

  // Struck every 9000 frames, about 48 chords of five ring at once: within
  // the voices by their release, but past the margin the render keeps
  // below their number. From the part where that starts on, the whole
  // song is played on one synthesizer: before it the kept notes are exact,
  // after it nothing else could be.
  const auto near = backing(14, 70, 9000, 4410);
  const uint64_t nearFrames = 4410 + 70 * 9000 + 2 * kRate;
  const Pcm nearLive = renderLive(font_, near, nearFrames);
  EXPECT_LE(maxDifference(renderOffline(*synth, near, nearFrames), nearLive), kSixtyDbDown);
  EXPECT_GT(synth->stats().direct, 0u);
  EXPECT_GT(synth->stats().peakNoteMemory, 0u);

  // A song that stays within the voices keeps its notes.
  const auto few = backing(14, 12, 8820, 4410);
  const uint64_t fewFrames = 4410 + 12 * 8820 + 2 * kRate;
  const Pcm fewLive = renderLive(font_, few, fewFrames);
  EXPECT_LE(maxDifference(renderOffline(*synth, few, fewFrames), fewLive), kSixtyDbDown);
  EXPECT_EQ(synth->stats().direct, 0u);
}

TEST_F(OfflineRender, AKeptNoteIsLetGoAfterItsLastStrikeAndItsRoomServesTheNext) {
  // Eight strikes of a chord, three seconds' rest, eight of the chord a tone
  // up: room for the renderings of one half and a half more is enough.
  constexpr uint64_t kStep = 8820;
  const std::vector<TimedMessage> first = backing(0, 8, kStep, 0);
  const uint64_t later = 8 * kStep + 3 * kRate;
  const std::vector<TimedMessage> second = backing(0, 8, kStep, later, 2);
  auto probe = open();
  renderOffline(*probe, first, later);
  const size_t half = probe->stats().peakNoteMemory;
  ASSERT_GT(half, 0u);

  std::vector<TimedMessage> both = first;
  both.insert(both.end(), second.begin() + 1, second.end());  // one program change
  auto synth = open(half * 3 / 2);
  renderOffline(*synth, both, later + 8 * kStep + kRate);
  const OfflineRenderStats& s = synth->stats();
  EXPECT_EQ(s.direct, 0u);
  EXPECT_GT(s.rendered, probe->stats().rendered);
  EXPECT_LE(s.peakNoteMemory, half * 3 / 2);
}

TEST_F(OfflineRender, AStoppedRenderEndsSoonAndTheNextIsAsAnyOther) {
  const auto messages = backing(0, 200, 5512, 0);
  const uint64_t frames = 200 * 5512 + 2 * kRate;
  auto synth = open();
  const Pcm whole = renderOffline(*synth, messages, frames);
  std::atomic<bool> stop{false};
  synth->setStop(&stop);
  uint64_t given = 0;
  synth->render(messages, frames, [&](std::span<const float> part) {
    given += part.size() / 2;
    stop = true;
  });
  EXPECT_GT(given, 0u);
  EXPECT_LT(given, frames / 4);
  synth->setStop(nullptr);
  EXPECT_EQ(renderOffline(*synth, messages, frames), whole);
}

TEST_F(OfflineRender, GivesExactlyTheFramesAskedForAndSilenceWithoutNotes) {
  auto synth = open();
  for (uint64_t frames :
       {uint64_t{0}, uint64_t{1}, uint64_t{63}, uint64_t{4097}, uint64_t{12345}}) {
    SCOPED_TRACE(frames);
    const Pcm pcm = renderOffline(*synth, {{0, shortMessage(0xC0, 5)}}, frames);
    ASSERT_EQ(pcm.size(), frames * 2);
    EXPECT_LE(maxDifference(pcm, Pcm(pcm.size(), 0)), 1);  // dither only
  }
  // A note struck after the end leaves the audio silent and the count right.
  const Pcm late = renderOffline(*synth, {{50000, shortMessage(0x90, 60, 100)}}, 40000);
  EXPECT_EQ(late.size(), 80000u);
  EXPECT_LE(maxDifference(late, Pcm(late.size(), 0)), 1);
}

}  // namespace
}  // namespace kov::render

namespace kov::render {
namespace {

// The direct synthesizer, fed every note of a song from its queue chunk by
// chunk, plays it as the one synthesizer does, and names each note's new
// voices as it starts them.
TEST_F(OfflineRender, TheDirectSynthesizerPlaysItsQueueAsTheOneSynthesizer) {
  std::vector<TimedMessage> song = backing(4, 6, 7000, 3000);
  const auto second = backing(0, 4, 9000, 20000, 5);
  song.insert(song.end(), second.begin(), second.end());
  std::stable_sort(song.begin(), song.end(),
                   [](const TimedMessage& a, const TimedMessage& b) { return a.frame < b.frame; });
  const uint64_t frames = 80000;
  const NotePlan plan = planNotes(song);
  DirectSynth direct(font_, kRate);
  direct.reset(plan);
  ASSERT_TRUE(direct.open());
  for (const PlannedNote& n : plan.notes) direct.queue(n);
  std::vector<float> out(frames * 2 + 8192, 0.0f);
  size_t started = 0;
  std::vector<size_t> seen;
  for (uint64_t chunk = 0; chunk < frames; chunk += 4096) {
    float* at = out.data() + chunk * 2;
    while (direct.next(chunk + 4096)) {
      const DirectSynth::Started& s = direct.playNext(chunk, at);
      if (s.voices.empty()) continue;
      ++started;
      seen.push_back(s.distinct);
      EXPECT_EQ(s.block, plan.notes[started - 1].startBlock);
    }
    direct.renderUntil(chunk + 4096, chunk, at);
  }
  EXPECT_EQ(started, plan.notes.size());
  for (size_t i = 0; i < std::min(seen.size(), plan.notes.size()); ++i) {
    EXPECT_EQ(seen[i], plan.notes[i].distinct) << i;
  }
  Pcm pcm(frames * 2);
  Dither dither;
  dither.to16(out.data(), frames * 2, pcm.data());
  const Pcm live = renderLive(font_, song, frames);
  EXPECT_GT(rmsDb(live), 40.0);
  // The same samples but for the two dithers, its 16-bit one and ours: a
  // message a block early or late would be off by hundreds of steps.
  EXPECT_LE(maxDifference(pcm, live), 4);
}

}  // namespace
}  // namespace kov::render
