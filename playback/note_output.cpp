#include "playback/note_output.h"

namespace kov::playback {

void NoteOutput::PlayStep(const BarTicks& bar, int tick, uint32_t delayUs) {
  const BarTick& t = bar[static_cast<size_t>(tick)];
  if (t.step >= 1 && t.step <= 127) {
    SilenceChord(delayUs);
    // Note 0 is never played: it marks a missing note, which only an
    // out-of-range chart byte can leave among the root, third and fifth.
    for (uint8_t n : t.chord) {
      if (n != 0) out_.send(Part::kChords, midi::shortMessage(0x90, n, t.step), delayUs);
    }
    sounding_ = t.chord;
  } else if (t.step == 128) {
    SilenceChord();
  }
}

void NoteOutput::SoundClick(int tick, int clickInterval) {
  if (clickInterval <= 0 || tick % clickInterval != 0) return;
  out_.send(Part::kCount, kClickProgram);
  out_.send(Part::kCount, kClickNote);
}

void NoteOutput::SilenceChord(uint32_t delayUs) {
  for (uint8_t n : sounding_) out_.send(Part::kChords, midi::shortMessage(0x80, n, 0), delayUs);
}

void NoteOutput::ReleaseStruckNotes() {
  for (uint8_t n : sounding_) {
    if (n != 0) out_.send(Part::kChords, midi::shortMessage(0x80, n, 0));
  }
}

}  // namespace kov::playback
