#include "playback/transport.h"

#include <algorithm>
#include <string>

#include "harmony/chord_symbol.h"
#include "song/tempo_table.h"
#include "song/transpose.h"

namespace kov::playback {

TickPeriod tickPeriodOf(int tempoRow, int count) {
  return {static_cast<uint32_t>(song::tickPeriodConstant(count)),
          static_cast<uint32_t>(song::tempoOfRow(tempoRow))};
}

int clickIntervalFor(int count) {
  if (count <= 0) return 0;
  return kTicksPerBar / count;
}

Transport::Transport(const song::Song& song, const patterns::PatternBank& bank,
                     midi::MidiOutPort& port, TransportView& view)
    : song_(&song), bank_(&bank), port_(&port), view_(&view), notes_(port), band_(port) {}

const BandStyle* Transport::bandStyle() const {
  const song::SongBand& b = song_->band;
  if (!b.on) return nullptr;
  if (b.style.empty()) return bandStyleForPattern(patternSlot_, pattern().count);
  return bandStyleNamed(b.style);
}

void Transport::refreshMix() {
  PartMix mix;
  // Without the band the song's levels are not heard, so the stream stays
  // the one of a song without a band.
  if (song_->band.on) mix.level = song_->band.levels;
  mix.muted = mutes_;
  notes_.setMix(mix);
  band_.setMix(mix);
}

void Transport::setMutes(const std::array<bool, kParts>& muted) {
  mutes_ = muted;
  refreshMix();
}

const patterns::BackingPattern& Transport::pattern() const {
  // A slot number outside the bank (a damaged song file) plays as an empty
  // slot: all holds and no clicks.
  static const patterns::BackingPattern kEmpty{};
  if (patternSlot_ < 0 || patternSlot_ >= patterns::kSlots) return kEmpty;
  return bank_->slots[static_cast<size_t>(patternSlot_)];
}

StartClick Transport::clickStart(uint32_t now) {
  if (playing_) {
    stopRequested_ = true;
    paused_ = true;
    schedule_.retime(now);
    return StartClick::kStopRequested;
  }

  const song::SongSettings& settings = song_->settings;
  patternSlot_ = settings.pattern;
  if (options_.loops()) {
    // A loop asks for a chord in its own bars, not in the song's range.
    song::Song looped = *song_;
    looped.settings.playFrom = static_cast<int16_t>(options_.loopFrom + 1);
    looped.settings.playTo = static_cast<int16_t>(options_.loopTo + 1);
    if (!VoiceChart(looped, voiced_, bar_)) return StartClick::kNoChord;
    BuildLoopOrder(options_.loopFrom, options_.loopTo, loopPassesHeld(options_.loopTimes),
                   options_.countInBars, order_);
    loopStart_ = std::clamp(options_.countInBars, 0, 2);
    loopLength_ = options_.loopTo - options_.loopFrom + 1;
  } else {
    if (!VoiceChart(*song_, voiced_, bar_)) return StartClick::kNoChord;
    BuildPlayOrder(settings, order_);
    if (options_.countInBars != 1) SetCountIn(order_, options_.countInBars);
    loopStart_ = 0;
    loopLength_ = 0;
  }
  keys_ = KeyPlan(options_.keyStepSemitones, options_.randomKeys, options_.keySeed);
  for (auto& k : keyed_) k.reset();
  repeats_ = 0;
  keyOffset_ = 0;
  passes_ = 0;
  view_->lockControls();
  // The lock clears the strip.
  strip_ = {};

  paused_ = false;
  stopRequested_ = false;
  program_ = settings.instrument;
  chorus_ = 0;
  view_->setChorusText("0");
  const patterns::BackingPattern& p = pattern();
  clickInterval_ = clickIntervalFor(p.count);
  clickAll_ = settings.countMode == 1;
  view_->setStartCaption(kStopCaption);

  port_->sendPart(Part::kChords, midi::shortMessage(0xC0, static_cast<uint8_t>(program_)), 0);
  refreshMix();
  band_.start(bandStyle(), song_->band.humanise, *song_);

  // A row outside the list plays as row 0, and the tempo steps count from there.
  tempoRow_ =
      settings.tempoIndex >= 0 && settings.tempoIndex < song::kTempoRows ? settings.tempoIndex : 0;
  const TickPeriod period = tickPeriodOf(tempoRow_, p.count);
  tick_ = 0;
  orderPos_ = 0;
  entry_ = order_[0];

  // Without a count-in the first bar begins at once, as if after a count bar.
  if (isBar(entry_)) {
    passes_ = 1;
    showPage(entry_ / 24);
    addChorus();
    litCell_ = (entry_ * 4) % kPageCells;
    view_->setCellBackground(litCell_, kLitCellColour);
  }
  ScrollChordStrip();
  prepareBar();

  playing_ = true;
  schedule_.start(now, period);
  return StartClick::kStarted;
}

void Transport::clickPause(uint32_t now) {
  if (!playing_) return;
  if (!paused_) {
    paused_ = true;
    notes_.SilenceChord();
    band_.release();
    schedule_.setDue(now + kPauseHoldMs);
  } else {
    paused_ = false;
    schedule_.retime(now);
  }
}

bool Transport::poll(uint32_t now) {
  if (!playing_ || !schedule_.take(now)) return false;
  PlayTick();
  return true;
}

void Transport::addChorus() {
  ++chorus_;
  view_->setChorusText(std::to_string(chorus_));
}

void Transport::showPage(int page) {
  if (page == shownPage_) return;
  shownPage_ = page;
  view_->showPage(page);
}

void Transport::setStripRow(int row, std::string text) {
  view_->setStripText(row, text);
  strip_[static_cast<size_t>(row)] = std::move(text);
}

void Transport::raiseTempo() {
  int next = std::clamp(tempoRow_ + options_.tempoStepRows, 0, song::kTempoRows - 1);
  // A song already faster than the top keeps its tempo.
  if (options_.tempoStepRows > 0 && next > options_.topTempoRow) {
    next = std::max(tempoRow_, options_.topTempoRow);
  }
  tempoRow_ = next;
  schedule_.setPeriod(tickPeriodOf(tempoRow_, pattern().count));
}

bool Transport::beginsRepeat(int pos) const {
  if (loopLength_ > 0) {
    return pos >= loopStart_ + loopLength_ && (pos - loopStart_) % loopLength_ == 0;
  }
  const uint8_t e = order_.at(pos);
  if (e == kCountBar) return pos >= options_.countInBars;
  const uint8_t before = order_.at(pos - 1);
  return isBar(e) && isBar(before) && before > e;
}

int Transport::keyAt(int pos) {
  if (!keys_.moves() || pos == orderPos_ || !beginsRepeat(pos)) return keyOffset_;
  return keys_.keyOf(repeats_ + 1);
}

void Transport::moveKey(int key) {
  if (key == keyOffset_) return;
  keyOffset_ = key;
  voicedIn(key);  // the moved song, for the view to show
  view_->showKey(key);
}

const song::Song* Transport::songIn(int key) const {
  if (key == 0 || !keyed_[static_cast<size_t>(key)]) return song_;
  return &keyed_[static_cast<size_t>(key)]->song;
}

const VoicedChart& Transport::voicedIn(int key) {
  if (key == 0) return voiced_;
  auto& keyed = keyed_[static_cast<size_t>(key)];
  if (!keyed) {
    keyed = std::make_unique<Keyed>();
    keyed->song = *song_;
    song::transposeSong(keyed->song, key);
    // The start found a chord to play; every bar is voiced as in the song's key.
    keyed->song.settings.playFrom = 1;
    keyed->song.settings.playTo = song::kBars;
    BarTicks unused{};
    VoiceChart(keyed->song, keyed->voiced, unused);
  }
  return keyed->voiced;
}

harmony::Notation Transport::notationIn(int key) const {
  if (key == 0) return notation_;
  harmony::Notation n = notation_;
  n.key = songIn(key)->settings.key;
  return n;
}

void Transport::prepareBar() {
  const int ahead = keyAt(orderPos_ + 1);
  const VoicedChart& here = voicedIn(keyOffset_);
  const VoicedChart& next = voicedIn(ahead);
  PrepareBar(bar_, here, next, order_, orderPos_, pattern());
  band_.prepareBar(order_, orderPos_, here, next);
}

void Transport::PlayTick() {
  if (entry_ == kCountBar || clickAll_) notes_.SoundClick(tick_, clickInterval_);
  // Humanised notes sound a little behind the tick, the click never.
  const uint32_t mostLate = mostLateUs(schedule_.period());
  notes_.PlayStep(bar_, tick_, band_.chordDelayUs(tick_, mostLate));
  band_.playTick(tick_, mostLate);

  ++tick_;
  if (tick_ % kTicksPerBeat != 0) return;

  // A stop is honoured before the next entry is read, so a stop in the last
  // beat never prepares the next bar.
  if (stopRequested_) {
    StopPerformance();
    return;
  }

  if (tick_ == kTicksPerBar) {
    tick_ = 0;
    ++orderPos_;
    if (loopLength_ > 0 && orderPos_ >= loopStart_ + loopLength_ &&
        (orderPos_ - loopStart_) % loopLength_ == 0) {
      // The order holds three passes: until the last pass, the third
      // steps back to the second, whose bars are the same.
      if (orderPos_ == loopStart_ + 2 * loopLength_ &&
          (options_.loopTimes <= 0 || passes_ + 1 < options_.loopTimes)) {
        orderPos_ -= loopLength_;
      }
      ++passes_;
    } else if (loopLength_ > 0 && orderPos_ == loopStart_) {
      passes_ = 1;
    }
    entry_ = order_.at(orderPos_);
    if (entry_ == kEndMark) {
      StopPerformance();
      return;
    }
    const bool repeat = beginsRepeat(orderPos_);
    if (repeat) {
      ++repeats_;
      if (keys_.moves()) moveKey(keys_.keyOf(repeats_));
    }
    prepareBar();
    const uint8_t before = order_.at(orderPos_ - 1);
    // A new chorus begins after a count bar or on a jump back (each pass of
    // a loop, also of a single bar).
    const bool jumpBack =
        loopLength_ > 0 ? repeat : isBar(entry_) && isBar(before) && before > entry_;
    if (isBar(entry_)) {
      showPage(entry_ / 24);
      if (before == kCountBar || jumpBack) addChorus();
    }
    // A faster chorus counts itself in at its own tempo; the count-in
    // before the first chorus keeps the song's.
    if (options_.tempoStepRows != 0 && repeat) raiseTempo();
  }

  view_->setCellBackground(litCell_, kUnlitCellColour);
  if (isBar(entry_)) {
    litCell_ = (entry_ * 4) % kPageCells + tick_ / kTicksPerBeat;
    view_->setCellBackground(litCell_, kLitCellColour);
  }

  ScrollChordStrip();
}

void Transport::StopPerformance() {
  view_->setCellBackground(litCell_, kUnlitCellColour);
  view_->unlockControls();
  view_->setStartCaption(kStartCaption);
  notes_.SilenceChord();
  band_.release();
  view_->refreshEntryChord();
  playing_ = false;
  moveKey(0);
}

void Transport::ScrollChordStrip() {
  if (!strip_[3].empty() && strip_[3] != strip_[4]) setStripRow(4, strip_[3]);
  setStripRow(3, strip_[2]);
  setStripRow(2, strip_[1]);
  setStripRow(1, strip_[0]);

  const uint8_t next = order_.at(orderPos_ + 1);
  if (isBar(next)) {
    const int key = keyAt(orderPos_ + 1);
    voicedIn(key);  // makes the moved song
    const auto& cell =
        songIn(key)->chart.cells[static_cast<size_t>(next * 4 + tick_ / kTicksPerBeat)];
    if (!cell.empty()) {
      setStripRow(0, harmony::ChordSymbol(cell, notationIn(key)));
      return;
    }
  }
  setStripRow(0, "");
}

ComingChords Transport::comingChords() {
  ComingChords c;
  c.chorus = chorus_;
  if (!playing_) return c;
  const int beat = tick_ / kTicksPerBeat;
  // The name of the chord at `beat` of the entry at `pos`, the last one
  // written before it when its cell is empty; "" where none is.
  const auto nameAt = [this](int pos, int beat, bool carry) -> std::string {
    const uint8_t e = order_.at(pos);
    if (!isBar(e)) return {};
    const int key = keyAt(pos);
    voicedIn(key);
    const song::Song& s = *songIn(key);
    for (int cell = e * 4 + beat; cell >= 0; --cell) {
      const harmony::ChordCell& chord = s.chart.cells[static_cast<size_t>(cell)];
      if (!chord.empty()) return harmony::ChordSymbol(chord, notationIn(key));
      if (!carry) break;
    }
    return {};
  };
  if (isBar(entry_)) {
    c.bar = entry_ + 1;
    c.now = nameAt(orderPos_, beat, true);
  }
  // The next change within this bar and the next.
  int ahead = 0;
  for (int pos = orderPos_; pos <= orderPos_ + 1; ++pos) {
    if (order_.at(pos) == kEndMark) break;
    for (int b = pos == orderPos_ ? beat + 1 : 0; b < 4; ++b) {
      ++ahead;
      const std::string name = nameAt(pos, b, false);
      if (!name.empty() && name != c.now) {
        c.next = name;
        c.beatsToNext = ahead;
        return c;
      }
    }
  }
  return c;
}

StartClick playToEnd(Transport& transport, platform::Clock& clock) {
  const StartClick result = transport.clickStart(clock.nowMs());
  if (result == StartClick::kStarted) runTickLoop(transport, clock);
  return result;
}

}  // namespace kov::playback
