#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harmony/chord_cell.h"
#include "patterns/pattern_bank.h"
#include "playback/midi/midi_out_port.h"
#include "playback/tick_loop.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "song/song.h"
#include "tick_times.h"

namespace kov::test {

inline harmony::ChordCell chord(uint8_t root, uint8_t third = 0, uint8_t fifth = 0,
                                uint8_t seventh = 0, uint8_t ninth = 0, uint8_t eleventh = 0,
                                uint8_t thirteenth = 0, uint8_t bass = 0) {
  return {root, third, fifth, seventh, ninth, eleventh, thirteenth, bass};
}

// A song with the given markers and an empty chart.
inline song::Song songWithMarkers(int endBar, int playFrom, int playTo, int introBars,
                                  int endingBars, int choruses) {
  song::Song s;
  auto& m = s.settings;
  m.endBar = static_cast<int16_t>(endBar);
  m.playFrom = static_cast<int16_t>(playFrom);
  m.playTo = static_cast<int16_t>(playTo);
  m.introBars = static_cast<int16_t>(introBars);
  m.endingBars = static_cast<int16_t>(endingBars);
  m.choruses = static_cast<int16_t>(choruses);
  return s;
}

// Words as a test writes them down.
inline uint32_t noteOn(uint8_t note, uint8_t velocity) {
  return midi::shortMessage(0x90, note, velocity);
}
inline uint32_t noteOff(uint8_t note) {
  return midi::shortMessage(0x80, note, 0);
}

// A view that keeps what it is told, like the window-less one, and logs each
// notification in order.
class LoggingView final : public playback::StoredTransportView {
 public:
  void lockControls() override {
    StoredTransportView::lockControls();
    log.push_back("lock");
  }
  void unlockControls() override {
    StoredTransportView::unlockControls();
    log.push_back("unlock");
  }
  void showPage(int p) override {
    StoredTransportView::showPage(p);
    log.push_back("page " + std::to_string(p));
  }
  void refreshEntryChord() override { log.push_back("entry chord"); }
  void setStartCaption(std::string_view caption) override {
    StoredTransportView::setStartCaption(caption);
    log.push_back("caption " + std::string(caption));
  }
  void setChorusText(const std::string& text) override {
    StoredTransportView::setChorusText(text);
    log.push_back("chorus " + text);
  }
  std::vector<std::string> entries(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : log) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> log;
};

}  // namespace kov::test
