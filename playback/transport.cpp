#include "playback/transport.h"

#include <algorithm>
#include <string>

#include "harmony/chord_symbol.h"
#include "song/tempo_table.h"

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
    : song_(&song), bank_(&bank), port_(&port), view_(&view), notes_(port) {}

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
  if (!VoiceChart(*song_, voiced_, bar_)) return StartClick::kNoChord;

  BuildPlayOrder(settings, order_);
  if (options_.countInBars != 1) SetCountIn(order_, options_.countInBars);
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

  port_->send(midi::shortMessage(0xC0, static_cast<uint8_t>(program_)));

  // A row outside the list plays as row 0, and the tempo steps count from there.
  tempoRow_ =
      settings.tempoIndex >= 0 && settings.tempoIndex < song::kTempoRows ? settings.tempoIndex : 0;
  const TickPeriod period = tickPeriodOf(tempoRow_, p.count);
  tick_ = 0;
  orderPos_ = 0;
  entry_ = order_[0];

  // Without a count-in the first bar begins at once, as if after a count bar.
  if (isBar(entry_)) {
    showPage(entry_ / 24);
    addChorus();
    litCell_ = (entry_ * 4) % kPageCells;
    view_->setCellBackground(litCell_, kLitCellColour);
  }
  ScrollChordStrip();
  PrepareBar(bar_, voiced_, order_, orderPos_, p);

  playing_ = true;
  schedule_.start(now, period);
  return StartClick::kStarted;
}

void Transport::clickPause(uint32_t now) {
  if (!playing_) return;
  if (!paused_) {
    paused_ = true;
    notes_.SilenceChord();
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
  tempoRow_ = std::clamp(tempoRow_ + options_.tempoStepRows, 0, song::kTempoRows - 1);
  schedule_.setPeriod(tickPeriodOf(tempoRow_, pattern().count));
}

void Transport::PlayTick() {
  if (entry_ == kCountBar || clickAll_) notes_.SoundClick(tick_, clickInterval_);
  notes_.PlayStep(bar_, tick_);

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
    entry_ = order_.at(orderPos_);
    if (entry_ == kEndMark) {
      StopPerformance();
      return;
    }
    PrepareBar(bar_, voiced_, order_, orderPos_, pattern());
    const uint8_t before = order_.at(orderPos_ - 1);
    // A new chorus begins after a count bar or on a jump back.
    const bool jumpBack = isBar(entry_) && isBar(before) && before > entry_;
    if (isBar(entry_)) {
      showPage(entry_ / 24);
      if (before == kCountBar || jumpBack) addChorus();
    }
    // A faster chorus counts itself in at its own tempo; the count-in
    // before the first chorus keeps the song's.
    if (options_.tempoStepRows != 0 &&
        ((entry_ == kCountBar && orderPos_ >= options_.countInBars) || jumpBack)) {
      raiseTempo();
    }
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
  view_->refreshEntryChord();
  playing_ = false;
}

void Transport::ScrollChordStrip() {
  if (!strip_[3].empty() && strip_[3] != strip_[4]) setStripRow(4, strip_[3]);
  setStripRow(3, strip_[2]);
  setStripRow(2, strip_[1]);
  setStripRow(1, strip_[0]);

  const uint8_t next = order_.at(orderPos_ + 1);
  if (isBar(next)) {
    const auto& cell = song_->chart.cells[static_cast<size_t>(next * 4 + tick_ / kTicksPerBeat)];
    if (!cell.empty()) {
      setStripRow(0, harmony::ChordSymbol(cell, notation_));
      return;
    }
  }
  setStripRow(0, "");
}

StartClick playToEnd(Transport& transport, platform::Clock& clock) {
  const StartClick result = transport.clickStart(clock.nowMs());
  if (result == StartClick::kStarted) runTickLoop(transport, clock);
  return result;
}

}  // namespace kov::playback
