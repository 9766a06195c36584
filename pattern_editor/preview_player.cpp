#include "pattern_editor/preview_player.h"

#include "playback/transport.h"
#include "song/tempo_table.h"

namespace kov::gui {
namespace {

constexpr int kSteps = patterns::kSteps;

}  // namespace

void PreviewPlayer::start(const StepValues& values, int count, int tempo, uint32_t now) {
  // The performance's rules: its tick constant and its click grid (none for
  // a count of 0 or above 48, which only a damaged bank file holds).
  previewClickInterval_ = playback::clickIntervalFor(count);
  previewValues_ = values;
  previewPos_ = 0;
  played_ = false;
  previewing_ = true;
  const auto k = static_cast<uint32_t>(song::tickPeriodConstant(count));
  schedule_.start(now, playback::TickPeriod{k, tempo > 0 ? static_cast<uint32_t>(tempo) : 1u});
}

void PreviewPlayer::stop() {
  previewing_ = false;
  if (played_) markers_.hideMarker(previewPos_ == 0 ? kSteps - 1 : previewPos_ - 1);
}

bool PreviewPlayer::poll(uint32_t now) {
  if (!previewing_ || !schedule_.take(now)) return false;
  PreviewStep();
  return true;
}

void PreviewPlayer::PreviewStep() {
  markers_.showMarker(previewPos_);
  if (previewClickInterval_ > 0 && previewPos_ % previewClickInterval_ == 0) sendClick();
  const uint8_t v = previewValues_[static_cast<size_t>(previewPos_)];
  if (v != patterns::kHold) {
    sendRelease();
    if (v < patterns::kRest) sendStrike(v);
  }
  markers_.hideMarker(previewPos_ == 0 ? kSteps - 1 : previewPos_ - 1);
  previewPos_ = previewPos_ == kSteps - 1 ? 0 : previewPos_ + 1;
  played_ = true;
}

void PreviewPlayer::sendClick() {
  port_.send(preview_words::kClickProgram);
  port_.send(preview_words::kClickNote);
}

void PreviewPlayer::sendRelease() {
  port_.send(preview_words::kChordProgram);
  for (uint8_t note : preview_words::kChord) port_.send(midi::shortMessage(0x80, note, 0));
}

void PreviewPlayer::sendStrike(uint8_t velocity) {
  port_.send(preview_words::kChordProgram);
  for (uint8_t note : preview_words::kChord) port_.send(midi::shortMessage(0x90, note, velocity));
}

}  // namespace kov::gui
