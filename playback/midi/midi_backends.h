#pragma once

#include <span>
#include <string_view>

#include "playback/midi/port_open.h"

namespace kov::midi {

// One way of making the program's MIDI output. `argument` is what follows
// "id:" in the choice ("alsa:20:0" gives "20:0"), empty without it.
struct MidiBackend {
  std::string_view id;
  std::string_view name;
  // nullptr for a backend this build was configured without.
  OpenResult (*factory)(std::string_view argument);
};

// Every backend the program knows, the default first; those this build was
// configured without have no factory.
std::span<const MidiBackend> midiBackends();

// Opens the output named by `choice`: "synth" (also ""), "alsa",
// "alsa:CLIENT:PORT" or "null". A choice that names no backend, or one this
// build was configured without, fails with kUnknownBackend and a detail that
// says so and lists the backends there are.
OpenResult openMidiOutPort(std::string_view choice);
// The same choice among `backends`, the default first.
OpenResult openMidiOutPortAmong(std::span<const MidiBackend> backends, std::string_view choice);

// Opens the output chosen by KOV_MIDI_OUT (unset: the built-in synthesizer).
OpenResult openMidiOutPortFromEnvironment();

}  // namespace kov::midi
