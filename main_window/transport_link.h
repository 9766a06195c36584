#pragma once

#include "main_window/player_link.h"

namespace kov::midi {
class MidiOutPort;
}
namespace kov::playback {
class Transport;
}

namespace kov::gui {

// The window's player hooks on the playback core's Transport.
class TransportLink final : public PlayerLink {
 public:
  TransportLink(playback::Transport& transport, midi::MidiOutPort& port)
      : transport_(transport), port_(port) {}

  void setProgram(int program) override;
  // Ends the performance loop. When one was running, the notes of the chord
  // it struck last get their Note Offs, so a synthesizer outside the program
  // is not left holding them once the port closes. Nothing else is sent.
  void stopForQuit() override;

 private:
  playback::Transport& transport_;
  midi::MidiOutPort& port_;
};

}  // namespace kov::gui
