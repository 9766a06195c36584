#include "playback/midi/fluid_instance.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/catalogue.h"
#include "playback/midi/synth_port.h"

namespace kov::midi {
namespace {

// What the libraries say while a soundfont loads on this thread: kept, so
// that a failed load says why in one line of ours.
thread_local std::string* tLoadLog = nullptr;

void keepWhileLoading(const char* message) {
  if (tLoadLog->empty() && message) *tLoadLog = message;
}

void fluidLog(int level, const char* message, void* data) {
  if (tLoadLog) return keepWhileLoading(message);
  fluid_default_log_function(level, message, data);
}

// When FluidSynth's own reader refuses a file it hands it to its DLS
// reader, which complains through GLib's log.
GLogFunc glibBefore = nullptr;
void glibLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (tLoadLog) return keepWhileLoading(message);
  if (glibBefore) glibBefore(domain, level, message, data);
}

void quietenWarnings() {
  // The percussion channel asks for program 1, which General MIDI fonts
  // rarely have; FluidSynth substitutes the standard kit and would warn on
  // every count click. Errors still reach the terminal, but while a
  // soundfont loads, when they are kept instead.
  static const bool done = [] {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, fluidLog, nullptr);
    fluid_set_log_function(FLUID_PANIC, fluidLog, nullptr);
    glibBefore = g_log_set_default_handler(glibLog, nullptr);
    return true;
  }();
  (void)done;
}

// Loads `soundfont` into `synth`; "" when it loaded, else why not.
std::string loadSoundfont(fluid_synth_t* synth, const std::string& soundfont) {
  std::string said;
  tLoadLog = &said;
  const bool isSoundfont = fluid_is_soundfont(soundfont.c_str()) != 0;
  const int id = isSoundfont ? fluid_synth_sfload(synth, soundfont.c_str(), 1) : FLUID_FAILED;
  tLoadLog = nullptr;
  if (!isSoundfont) {
    return platform::fillIn(platform::translate("MidiOut", "%1 はサウンドフォントではありません"),
                            {soundfont});
  }
  if (id != FLUID_FAILED) return {};
  return platform::fillIn(
      platform::translate("MidiOut", "サウンドフォントを読み込めません: %1(%2)"),
      {soundfont, said});
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Channel volume (controller 7) of each instrument of the list on the chord
// channel. Instruments differ by 12 dB in a General MIDI font; these levels,
// measured on the example songs with TimGM6mb at the gain above, put every
// example's peak between -6 and -1 dBFS on each of them (a song's own chords
// spread its peaks over up to 4.6 dB). The volume scales by (value / 127)^2,
// so 100, the default, is -4.2 dB.
constexpr std::array<uint8_t, 31> kProgramVolume = {
    120, 112, 112, 96,  92, 97, 124, 109, 124, 102, 99, 88, 110, 84,  87, 115,
    101, 94,  85,  115, 93, 96, 97,  102, 101, 117, 93, 74, 93,  104, 102};
constexpr int kChordChannel = 0;
constexpr int kVolumeController = 7;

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
             platform::fillIn(
                 platform::translate(
                     "MidiOut",
                     "GMサウンドフォントがありません: KOV_SOUNDFONT を設定するか、一つ入れて"
                     "ください(apt-get install timgm6mb-soundfont)。探した場所:%1"),
                 {places})};
    return {};
  }
  if (!isFile(font)) {
    error = {kNoSoundfont,
             platform::fillIn(
                 platform::translate("MidiOut", "サウンドフォントが見つかりません: %1"), {font})};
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
    error = {kSynthCreate, platform::translate("MidiOut", "FluidSynth の設定を作れませんでした")};
    return nullptr;
  }
  fluid_settings_setnum(fluid->settings, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(fluid->settings, "synth.gain", kSynthGain);
  if (configure) configure(fluid->settings);
  fluid->synth = new_fluid_synth(fluid->settings);
  if (!fluid->synth) {
    error = {kSynthCreate,
             platform::translate("MidiOut", "FluidSynth のシンセサイザーを作れませんでした")};
    return nullptr;
  }
  if (std::string why = loadSoundfont(fluid->synth, soundfont); !why.empty()) {
    error = {kSoundfontLoad, std::move(why)};
    return nullptr;
  }
  error = {};
  return fluid;
}

void selectProgram(fluid_synth_t* synth, int channel, int program) {
  fluid_synth_program_change(synth, channel, program);
  // Programs past the list (only from outside the player) keep the default.
  if (channel == kChordChannel) {
    const bool listed = program >= 0 && program < static_cast<int>(kProgramVolume.size());
    fluid_synth_cc(synth, channel, kVolumeController,
                   listed ? kProgramVolume[static_cast<size_t>(program)] : 100);
  }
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
      selectProgram(synth, m.channel, m.data1);
      break;
    case ShortMessage::kOther:
      break;
  }
}

}  // namespace kov::midi
