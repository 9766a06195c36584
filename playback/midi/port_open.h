#pragma once

#include <memory>
#include <string>

#include "playback/midi/midi_out_port.h"

namespace kov::midi {

// Why a MIDI output could not open. The number is what the start-up message
// "MIDIデバイスオープンに失敗しました(n)" shows; the detail says what failed
// and what was tried, shown as the message box's details and on the terminal.
enum MidiOpenError : int {
  kMidiOpenOk = 0,
  kUnknownBackend = 1,  // KOV_MIDI_OUT names no backend of this build
  kNoSoundfont = 2,     // no General MIDI soundfont found
  kSoundfontLoad = 3,   // the soundfont exists but does not load
  kSynthCreate = 4,     // the synthesizer could not be made
  kAudioOutput = 5,     // no audio device or sound server to play through
  kSequencerOpen = 6,   // the ALSA sequencer is not there
  kSequencerPort = 7,   // the sequencer refused our output port
  kDestination = 8,     // the CLIENT:PORT to connect to is unknown or refused
  kAudioSettings = 9,   // KOV_AUDIO_DRIVER, _DEVICE or _PERIOD cannot be used
};

struct OpenError {
  int code = kMidiOpenOk;
  std::string detail;
};

struct OpenResult {
  std::unique_ptr<MidiOutPort> port;  // null when error.code != 0
  OpenError error;
  bool ok() const { return port != nullptr; }
};

}  // namespace kov::midi
