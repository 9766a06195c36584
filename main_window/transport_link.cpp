#include "main_window/transport_link.h"

#include "playback/midi/midi_out_port.h"
#include "playback/transport.h"

namespace kov::gui {

void TransportLink::setProgram(int program) {
  transport_.setProgram(program);
}

void TransportLink::stopForQuit() {
  const bool wasPlaying = transport_.playing();
  transport_.close();
  // Outside a performance the last chord was released when it stopped.
  if (!wasPlaying) return;
  for (uint8_t note : transport_.SoundingChord()) {
    if (note != 0) port_.send(midi::shortMessage(0x80, note, 0));
  }
}

}  // namespace kov::gui
