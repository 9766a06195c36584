#include "playback/midi/fluid_instance.h"

#include <cstdlib>
#include <filesystem>

#include "playback/midi/synth_port.h"

namespace kov::midi {
namespace {

void quietenWarnings() {
  // The percussion channel asks for program 1, which General MIDI fonts
  // rarely have; FluidSynth substitutes the standard kit and would warn on
  // every count click. Errors still reach the terminal.
  static const bool done = [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    return true;
  }();
  (void)done;
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

const std::vector<std::string>& debianSoundfonts() {
  static const std::vector<std::string> places = {
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
  };
  return places;
}

std::string findSoundfont() {
  if (const char* env = std::getenv("KOV_SOUNDFONT"); env && *env) return env;
  for (const auto& path : debianSoundfonts()) {
    if (isFile(path)) return path;
  }
  return {};
}

FluidInstance::~FluidInstance() {
  if (synth) delete_fluid_synth(synth);
  if (settings) delete_fluid_settings(settings);
}

std::string resolveSoundfont(const std::string& requested, OpenError& error) {
  const std::string font = requested.empty() ? findSoundfont() : requested;
  if (font.empty()) {
    std::string places;
    for (const auto& p : debianSoundfonts()) places += "\n  " + p;
    error = {kNoSoundfont,
             "no General MIDI soundfont: set KOV_SOUNDFONT or install one "
             "(apt-get install timgm6mb-soundfont); looked in" +
                 places};
    return {};
  }
  if (!isFile(font)) {
    error = {kNoSoundfont, "soundfont not found: " + font};
    return {};
  }
  error = {};
  return font;
}

std::unique_ptr<FluidInstance> newFluidInstance(
    const std::string& soundfont, double sampleRate,
    const std::function<void(fluid_settings_t*)>& configure, OpenError& error) {
  quietenWarnings();
  auto fluid = std::make_unique<FluidInstance>();
  fluid->settings = new_fluid_settings();
  if (!fluid->settings) {
    error = {kSynthCreate, "FluidSynth settings could not be made"};
    return nullptr;
  }
  fluid_settings_setnum(fluid->settings, "synth.sample-rate", sampleRate);
  if (configure) configure(fluid->settings);
  fluid->synth = new_fluid_synth(fluid->settings);
  if (!fluid->synth) {
    error = {kSynthCreate, "FluidSynth synthesizer could not be made"};
    return nullptr;
  }
  if (fluid_synth_sfload(fluid->synth, soundfont.c_str(), 1) == FLUID_FAILED) {
    error = {kSoundfontLoad, "soundfont does not load: " + soundfont};
    return nullptr;
  }
  error = {};
  return fluid;
}

void playShortMessage(fluid_synth_t* synth, const ShortMessage& m) {
  switch (m.kind) {
    case ShortMessage::kNoteOn:
      fluid_synth_noteon(synth, m.channel, m.data1, m.data2);
      break;
    case ShortMessage::kNoteOff:
      fluid_synth_noteoff(synth, m.channel, m.data1);
      break;
    case ShortMessage::kProgramChange:
      fluid_synth_program_change(synth, m.channel, m.data1);
      break;
    case ShortMessage::kOther:
      break;
  }
}

}  // namespace kov::midi
