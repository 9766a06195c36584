#include "playback/band.h"

#include <algorithm>
#include <cstdlib>

namespace kov::playback {
namespace {

// Where a line of quarter notes keeps to, so that every next note, however
// the harmony moves, has an octave within a sixth inside the bass's range.
constexpr int kWalkLow = 31;
constexpr int kWalkHigh = 52;
// Where a figure's bass note sits: the low register of a bass.
constexpr int kFigureLow = 28;
constexpr int kFigureHigh = 43;
constexpr int kMaxLeap = 9;  // a major sixth
constexpr uint8_t kCrashVelocity = 100;
constexpr uint8_t kFinalVelocity = 112;

uint64_t nextRandom(uint64_t& state) {
  // splitmix64: a small generator whose sequence depends only on its seed.
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int randomBelow(uint64_t& state, int n) {
  return static_cast<int>(nextRandom(state) % static_cast<uint64_t>(n));
}

int pitchClass(int note) {
  return ((note % 12) + 12) % 12;
}

// The chord's bass note as a pitch class: the on-bass, else the root.
int bassClass(const VoicedChord& c) {
  return pitchClass(c[kBassNote] != 0 ? c[kBassNote] : c[kRootNote]);
}

int interval(const VoicedChord& c, VoiceField field, int otherwise) {
  return c[field] != 0 ? c[field] - c[kRootNote] : otherwise;
}

// The octave of pitch class `pc` nearest to `near` within [low, high].
int placeNear(int pc, int near, int low, int high) {
  int best = -1;
  for (int n = low; n <= high; ++n) {
    if (pitchClass(n) != pc) continue;
    if (best < 0 || std::abs(n - near) < std::abs(best - near)) best = n;
  }
  return best;
}

// A bass note at a change: the octave nearest the last note, inside the
// walking register where one lies within a sixth, else anywhere in range.
int placeChange(int pc, int last) {
  const int inner = placeNear(pc, last, kWalkLow, kWalkHigh);
  if (std::abs(inner - last) <= kMaxLeap) return inner;
  return placeNear(pc, last, kLowestBass, kHighestBass);
}

// The notes of the chord's scale a line may step through, as intervals
// from the root.
std::array<int, 7> scaleOf(const VoicedChord& c) {
  const int third = interval(c, kThirdNote, 4);
  const int fifth = interval(c, kFifthNote, 7);
  int seventh = interval(c, kSeventhNote, 0);
  const int sixth = fifth == 6 || fifth == 8 ? 8 : 9;
  if (seventh == 0 || seventh == 9) seventh = third == 3 ? 10 : 11;
  return {0, 2, third, 5, fifth, sixth, seventh};
}

bool isChordTone(const VoicedChord& c, int note) {
  const int pc = pitchClass(note - c[kRootNote]);
  if (pc == 0 || pc == pitchClass(interval(c, kThirdNote, 4)) ||
      pc == pitchClass(interval(c, kFifthNote, 7)))
    return true;
  return c[kSeventhNote] != 0 && pc == pitchClass(c[kSeventhNote] - c[kRootNote]);
}

bool inScale(const VoicedChord& c, int note) {
  const int pc = pitchClass(note - c[kRootNote]);
  for (int s : scaleOf(c)) {
    if (pitchClass(s) == pc) return true;
  }
  return false;
}

// The next note of a walking line in direction `up`: a chord tone up to a
// sixth away or a step of the scale, never the note itself.
int walkFrom(int last, const VoicedChord& c, bool& up, uint64_t& rng) {
  if (last >= kWalkHigh - 3) up = false;
  if (last <= kWalkLow + 3) up = true;
  const bool leap = randomBelow(rng, 100) < 45;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int dir = up ? 1 : -1;
    for (int d = 1; d <= kMaxLeap; ++d) {
      const int n = last + dir * d;
      if (n < kWalkLow || n > kWalkHigh) break;
      const bool step = d <= 2 && inScale(c, n);
      const bool tone = d >= 3 && isChordTone(c, n);
      if ((leap && tone) || (!leap && step) || (attempt == 1 && (step || tone))) return n;
    }
    if (attempt == 0 && !leap) continue;
    up = !up;
  }
  return last;
}

// The note a half or whole step above or below `target`, within a sixth of
// `last` and not `last` itself; -1 when there is none.
int approachTo(int target, int last, uint64_t& rng) {
  static constexpr std::array<std::array<int, 4>, 4> kOrders = {{
      {-1, 1, -2, 2},
      {1, -1, 2, -2},
      {-2, -1, 2, 1},
      {2, 1, -1, -2},
  }};
  for (int d : kOrders[static_cast<size_t>(randomBelow(rng, 4))]) {
    const int n = target + d;
    if (n >= kLowestBass && n <= kHighestBass && n != last && std::abs(n - last) <= kMaxLeap) {
      return n;
    }
  }
  return -1;
}

bool isCymbal(uint8_t key) {
  return key == kit::kClosedHat || key == kit::kOpenHat || key == kit::kRide ||
         key == kit::kMaracas || key == kit::kPedalHat;
}

// How long a drum rings before its Note Off, in ticks; a new hit of the
// same key cuts it first.
uint8_t drumLength(uint8_t key) {
  switch (key) {
    case kit::kCrash:
      return 48;
    case kit::kRide:
    case kit::kRideBell:
      return 24;
    case kit::kOpenHat:
      return 12;
    default:
      return 6;
  }
}

// The swung place of an off-beat eighth: the last third of the beat.
int feel(const BandStyle& style, int tick) {
  if (style.swing && tick % kTicksPerBeat == 6) return tick + 2;
  return tick;
}

uint64_t seedOf(const song::Song& song) {
  // FNV-1a over the chart's bytes: the same chart, the same band.
  uint64_t h = 0xCBF29CE484222325ull;
  for (const auto& cell : song.chart.cells) {
    for (uint8_t b : cell.bytes()) {
      h ^= b;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

// A lateness 0..254, most often near the middle: two draws added, as a
// player's timing scatters around a centre rather than evenly.
uint8_t drawLate(uint64_t& state) {
  return static_cast<uint8_t>(randomBelow(state, 128) + randomBelow(state, 128));
}

}  // namespace

uint32_t mostLateUs(TickPeriod period) {
  const uint64_t tickUs = 1000ull * period.numerator / std::max<uint32_t>(period.denominator, 1);
  return static_cast<uint32_t>(std::min<uint64_t>(kMostLateUs, tickUs / 4));
}

uint32_t lateUs(uint8_t late, uint32_t mostLate) {
  return static_cast<uint32_t>(static_cast<uint64_t>(late) * mostLate / 255);
}

uint32_t Band::chordDelayUs(int tick, uint32_t mostLate) const {
  if (style_ == nullptr || !humanise_) return 0;
  uint64_t state = timingSeed_ ^ (static_cast<uint64_t>(tick) * 0x9FB21C651E98DF25ull);
  return lateUs(drawLate(state), mostLate);
}

void Band::start(const BandStyle* style, bool humanise, const song::Song& song) {
  style_ = style;
  song_ = &song;
  humanise_ = humanise;
  seed_ = seedOf(song);
  planCount_ = 0;
  nextNote_ = 0;
  now_ = 0;
  bass_ = {};
  drums_ = {};
  lastBass_ = 0;
  lastChord_ = {};
  walkingUp_ = true;
  if (style_ == nullptr) return;
  out_.send(Part::kBass, midi::shortMessage(0xC0 | kBassChannel, style_->bassProgram));
}

void Band::add(uint8_t tick, uint8_t key, uint8_t velocity, uint8_t length, Part part) {
  if (planCount_ >= static_cast<int>(plan_.size())) return;
  plan_[static_cast<size_t>(planCount_++)] = {tick, key, velocity, length, part, 0};
}

void Band::prepareBar(const PlayOrder& order, int orderPos, const VoicedChart& here,
                      const VoicedChart& next) {
  here_ = &here;
  next_ = &next;
  planCount_ = 0;
  nextNote_ = 0;
  const uint8_t e = order.at(orderPos);
  // The timing is drawn apart from the notes and their velocities, so that
  // humanising in time leaves what the band plays as it was.
  timingSeed_ =
      seed_ ^ 0x5851F42D4C957F2Dull ^ (static_cast<uint64_t>(orderPos) * 0x8CB92BA72F3D8DD7ull);
  if (!isBar(e)) lastChord_ = {};
  if (style_ == nullptr || !isBar(e)) return;
  uint64_t rng = seed_ ^ (static_cast<uint64_t>(orderPos) * 0xD1B54A32D192ED03ull);
  const bool lastBar = order.at(orderPos + 1) == kEndMark;
  planBass(order, orderPos, lastBar, rng);
  planDrums(order, orderPos, lastBar, rng);
  lastChord_ = here.chords[static_cast<size_t>(e * 4 + 3)];

  if (humanise_) {
    uint64_t timing = timingSeed_ ^ 0xD6E8FEB86659FD93ull;
    for (int i = 0; i < planCount_; ++i) {
      BandNote& n = plan_[static_cast<size_t>(i)];
      const int v = n.velocity + randomBelow(rng, 13) - 6;
      n.velocity = static_cast<uint8_t>(std::clamp(v, 1, 127));
      n.late = drawLate(timing);
    }
  }
  // In tick order, the bass before the drums within a tick; few notes, so
  // an insertion sort, which allocates nothing on the tick thread.
  for (int i = 1; i < planCount_; ++i) {
    const BandNote n = plan_[static_cast<size_t>(i)];
    int j = i - 1;
    while (j >= 0 && plan_[static_cast<size_t>(j)].tick > n.tick) {
      plan_[static_cast<size_t>(j + 1)] = plan_[static_cast<size_t>(j)];
      --j;
    }
    plan_[static_cast<size_t>(j + 1)] = n;
  }
}

void Band::planBass(const PlayOrder& order, int orderPos, bool lastBar, uint64_t& rng) {
  const BandStyle& style = *style_;
  const uint8_t e = order.at(orderPos);
  const auto& cells = song_->chart.cells;
  const auto& chords = here_->chords;
  const auto& nextChords = next_->chords;
  auto chordAt = [&](int beat) -> const VoicedChord& {
    return chords[static_cast<size_t>(e * 4 + beat)];
  };
  // A chord starts where a cell holds one other than the chord before it.
  auto changesAt = [&](int beat) {
    const VoicedChord& before = beat > 0 ? chordAt(beat - 1) : lastChord_;
    return !cells[static_cast<size_t>(e * 4 + beat)].empty() && chordAt(beat)[kRootNote] != 0 &&
           chordAt(beat) != before;
  };

  // The notes of the bar before their lengths: tick, key, velocity.
  struct Pick {
    int tick;
    int key;
    int velocity;
  };
  std::array<Pick, 24> picks{};
  int count = 0;
  auto pick = [&](int tick, int key, int velocity) {
    if (count < static_cast<int>(picks.size()) && key > 0)
      picks[static_cast<size_t>(count++)] = {tick, key, velocity};
  };
  int last = lastBass_ != 0 ? lastBass_ : 38;

  if (lastBar) {
    // The final bar: each chord's bass note once, held to the end.
    for (int beat = 0; beat < 4; ++beat) {
      if (!changesAt(beat) && beat != 0) continue;
      const VoicedChord& c = chordAt(beat);
      if (c[kRootNote] == 0) continue;
      last = style.walking ? placeChange(bassClass(c), last)
                           : placeNear(bassClass(c), last, kFigureLow, kFigureHigh);
      pick(beat * kTicksPerBeat, last, 100);
    }
  } else if (style.walking) {
    const uint8_t next = order.at(orderPos + 1);
    const bool nextChanges = isBar(next) && !cells[static_cast<size_t>(next * 4)].empty() &&
                             nextChords[static_cast<size_t>(next * 4)][kRootNote] != 0 &&
                             nextChords[static_cast<size_t>(next * 4)] != chordAt(3);
    for (const BassStep& step : style.figure) {
      const int beat = step.tick / kTicksPerBeat;
      if (beat > 3) continue;
      const VoicedChord& c = chordAt(beat);
      if (c[kRootNote] == 0) continue;
      int note = 0;
      if (changesAt(beat)) {
        note = placeChange(bassClass(c), last);
      } else {
        const bool changeNext = beat < 3 ? changesAt(beat + 1) : nextChanges;
        if (changeNext) {
          const VoicedChord& target =
              beat < 3 ? chordAt(beat + 1) : nextChords[static_cast<size_t>(next * 4)];
          note = approachTo(placeChange(bassClass(target), last), last, rng);
        }
        if (note <= 0) note = walkFrom(last, c, walkingUp_, rng);
      }
      pick(step.tick, note, step.velocity);
      last = note;
    }
  } else {
    const int from = (e % style.figureBars) * kTicksPerBar;
    int anchor = last;
    const auto& figure = style.figure;
    // Walk the figure and the changes together in tick order.
    std::array<int, 8> changeTicks{};
    int changes = 0;
    for (int beat = 0; beat < 4; ++beat) {
      if (changesAt(beat)) changeTicks[static_cast<size_t>(changes++)] = beat * kTicksPerBeat;
    }
    int ci = 0;
    auto playDegree = [&](int tick, Degree degree, int velocity) {
      const VoicedChord& c = chordAt(tick / kTicksPerBeat);
      if (c[kRootNote] == 0) return;
      const int root = pitchClass(c[kRootNote]);
      int note = 0;
      switch (degree) {
        case Degree::kBass:
          note = placeNear(bassClass(c), anchor, kFigureLow, kFigureHigh);
          anchor = note;
          break;
        case Degree::kFifth:
          note = placeNear(pitchClass(root + interval(c, kFifthNote, 7)), anchor, kLowestBass,
                           kHighestBass);
          break;
        case Degree::kFifthUp:
          note = anchor + pitchClass(root + interval(c, kFifthNote, 7) - anchor);
          break;
        case Degree::kOctave:
          note = anchor + 12;
          break;
        case Degree::kThird:
          note = anchor + pitchClass(root + interval(c, kThirdNote, 4) - anchor);
          break;
        case Degree::kSixth: {
          const int fifth = interval(c, kFifthNote, 7);
          note = anchor + pitchClass(root + (fifth == 6 ? fifth : 9) - anchor);
          break;
        }
        case Degree::kSeventh: {
          int seventh = interval(c, kSeventhNote, 10);
          if (seventh == 9) seventh = 10;
          note = anchor + pitchClass(root + seventh - anchor);
          break;
        }
      }
      while (note > kHighestBass) note -= 12;
      while (note < kLowestBass) note += 12;
      pick(tick, note, velocity);
    };
    for (const BassStep& step : figure) {
      const int tick = step.tick - from;
      if (tick < 0 || tick >= kTicksPerBar) continue;
      const int at = feel(style, tick);
      // A change before this note comes first, on its own tick.
      while (ci < changes && changeTicks[static_cast<size_t>(ci)] < at) {
        playDegree(changeTicks[static_cast<size_t>(ci)], Degree::kBass, 100);
        ++ci;
      }
      if (ci < changes && changeTicks[static_cast<size_t>(ci)] == at) {
        playDegree(at, Degree::kBass, std::max<int>(step.velocity, 96));
        ++ci;
        continue;
      }
      // After a change inside the bar the figure starts again from the
      // change: the note takes the degree the figure has as far from its
      // start, where it has a note there.
      Degree degree = step.degree;
      const int since = ci > 0 ? tick - changeTicks[static_cast<size_t>(ci - 1)] : tick;
      if (since != tick) {
        for (const BassStep& first : figure) {
          if (first.tick == since) degree = first.degree;
        }
      }
      playDegree(at, degree, step.velocity);
    }
    while (ci < changes) {
      playDegree(changeTicks[static_cast<size_t>(ci)], Degree::kBass, 100);
      ++ci;
    }
    last = anchor;
  }
  lastBass_ = last;

  // Each note lasts its figure's length, cut where the next one begins; a
  // final note rings until the performance ends.
  for (int i = 0; i < count; ++i) {
    const Pick& p = picks[static_cast<size_t>(i)];
    int length = lastBar ? 255 : kTicksPerBeat;
    if (!lastBar && !style.walking) {
      for (const BassStep& step : style.figure) {
        if (feel(style, step.tick % kTicksPerBar) == p.tick) length = step.length;
      }
    }
    if (i + 1 < count) length = std::min(length, picks[static_cast<size_t>(i + 1)].tick - p.tick);
    add(static_cast<uint8_t>(p.tick), static_cast<uint8_t>(p.key), static_cast<uint8_t>(p.velocity),
        static_cast<uint8_t>(std::max(length, 1)), Part::kBass);
  }
}

void Band::planDrums(const PlayOrder& order, int orderPos, bool lastBar, uint64_t& rng) {
  const BandStyle& style = *style_;
  const uint8_t e = order.at(orderPos);
  const uint8_t before = order.at(orderPos - 1);
  const uint8_t next = order.at(orderPos + 1);

  if (lastBar) {
    add(0, kit::kCrash, kFinalVelocity, drumLength(kit::kCrash), Part::kDrums);
    add(0, kit::kKick, kFinalVelocity, drumLength(kit::kKick), Part::kDrums);
    return;
  }

  // A chorus begins after a count bar or a jump back, as its number rises.
  const bool chorusStart = !isBar(before) || before > e;
  // A new section follows: a jump (the next chorus, the ending), the bar
  // after the intro, the ending reached in order, or the last bar.
  const auto& m = song_->settings;
  const int afterIntro = m.introBars;
  const int endingStart = m.endBar - m.endingBars;
  const bool fill = isBar(next) && (next != e + 1 || (m.introBars > 0 && next == afterIntro) ||
                                    (m.endingBars > 0 && next == endingStart) ||
                                    order.at(orderPos + 2) == kEndMark);

  if (chorusStart) add(0, kit::kCrash, kCrashVelocity, drumLength(kit::kCrash), Part::kDrums);
  const int from = (e % style.grooveBars) * kTicksPerBar;
  for (const DrumHit& hit : style.groove) {
    const int tick = hit.tick - from;
    if (tick < 0 || tick >= kTicksPerBar) continue;
    if (fill && tick >= style.fillFrom) continue;
    if (chorusStart && tick == 0 && isCymbal(hit.key)) continue;
    add(static_cast<uint8_t>(feel(style, tick)), hit.key, hit.velocity, drumLength(hit.key),
        Part::kDrums);
  }
  for (const DrumHit& hit : style.extras) {
    if (randomBelow(rng, 3) != 0) continue;
    if (fill && hit.tick >= style.fillFrom) continue;
    add(static_cast<uint8_t>(feel(style, hit.tick)), hit.key, hit.velocity, drumLength(hit.key),
        Part::kDrums);
  }
  if (fill) {
    for (const DrumHit& hit : style.fill) {
      add(static_cast<uint8_t>(feel(style, hit.tick)), hit.key, hit.velocity, drumLength(hit.key),
          Part::kDrums);
    }
  }
}

void Band::noteOff(Part part, Sounding& s, uint32_t delayUs) {
  const uint8_t channel = part == Part::kBass ? kBassChannel : kDrumChannel;
  out_.send(part, midi::shortMessage(0x80 | channel, s.key, 0), delayUs);
  s.on = false;
}

void Band::playTick(int tick, uint32_t mostLate) {
  if (bass_.on && bass_.offAt == now_) noteOff(Part::kBass, bass_, 0);
  for (Sounding& d : drums_) {
    if (d.on && d.offAt == now_) noteOff(Part::kDrums, d, 0);
  }
  while (nextNote_ < planCount_ && plan_[static_cast<size_t>(nextNote_)].tick == tick) {
    const BandNote& n = plan_[static_cast<size_t>(nextNote_++)];
    const uint32_t delay = lateUs(n.late, mostLate);
    if (n.part == Part::kBass) {
      if (bass_.on) noteOff(Part::kBass, bass_, delay);
      out_.send(Part::kBass, midi::shortMessage(0x90 | kBassChannel, n.key, n.velocity), delay);
      bass_ = {n.key, now_ + n.length, true};
      continue;
    }
    Sounding* slot = nullptr;
    for (Sounding& d : drums_) {
      if (d.on && d.key == n.key) {
        noteOff(Part::kDrums, d, delay);
        slot = &d;
        break;
      }
    }
    if (slot == nullptr) {
      for (Sounding& d : drums_) {
        if (!d.on) {
          slot = &d;
          break;
        }
      }
    }
    // More keys at once than the kit has hands for: the hit is left out.
    if (slot == nullptr) continue;
    out_.send(Part::kDrums, midi::shortMessage(0x90 | kDrumChannel, n.key, n.velocity), delay);
    *slot = {n.key, now_ + n.length, true};
  }
  ++now_;
}

void Band::release() {
  if (bass_.on) noteOff(Part::kBass, bass_, 0);
  for (Sounding& d : drums_) {
    if (d.on) noteOff(Part::kDrums, d, 0);
  }
}

}  // namespace kov::playback
