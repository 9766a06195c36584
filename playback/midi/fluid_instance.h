#pragma once

// The FluidSynth pieces the synthesizer port and the offline render share:
// the choice of the soundfont and one synthesizer with it loaded. Only for
// the sources that link FluidSynth themselves; its headers are not public to
// the rest of the program.

#include <fluidsynth.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "playback/midi/port_open.h"
#include "playback/midi/program_levels.h"
#include "playback/midi/short_message.h"

namespace kov::midi {

struct FluidInstance {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;

  FluidInstance() = default;
  FluidInstance(const FluidInstance&) = delete;
  FluidInstance& operator=(const FluidInstance&) = delete;
  ~FluidInstance();
};

// `requested`, or findSoundfont() when it is empty, if that names a file;
// otherwise "" with the reason in `error`.
std::string resolveSoundfont(const std::string& requested, OpenError& error);

// A synthesizer at `sampleRate` with `soundfont` loaded; `configure` may set
// further settings before the synthesizer is made. Null with the reason in
// `error` when any step fails.
std::unique_ptr<FluidInstance> newFluidInstance(
    const std::string& soundfont, double sampleRate,
    const std::function<void(fluid_settings_t*)>& configure, OpenError& error);

// The synthesizer's output gain before the soundfont's own (see
// ProgramLevels), with selectProgram's channel volumes.
inline constexpr double kSynthGain = 1.0;

// Program Change on `channel`, and the channel volume that brings `program`
// to the common level on the chord channel with the soundfont the
// synthesizer plays (measured once for each soundfont file and kept in the
// user's cache, see ProgramLevels), the other channels to the soundfont's
// own level. Every program change that reaches a synthesizer goes through
// here, live and in an export, so both sound at the same level.
void selectProgram(fluid_synth_t* synth, int channel, int program);

// The levels selectProgram() gives the soundfont `synth` plays; nullopt for
// a synthesizer not made by newFluidInstance.
std::optional<ProgramLevels> soundfontLevels(fluid_synth_t* synth);

// Plays a message the player sends; the others are dropped.
void playShortMessage(fluid_synth_t* synth, const ShortMessage& m);

}  // namespace kov::midi
