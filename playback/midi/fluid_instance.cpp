#include "playback/midi/fluid_instance.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/catalogue.h"
#include "platform/text_file.h"
#include "playback/midi/program_levels.h"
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

// The reference strikes that measure a soundfont's instruments: four
// five-note chords in the register the player voices in, at velocity 110,
// the factory patterns' loudest strike, each held half a second and
// measured with the reverb and chorus it sets going.
constexpr std::array<std::array<int, 5>, 4> kReferenceChords = {{
    {60, 64, 67, 70, 74},
    {53, 65, 69, 72, 75},
    {55, 67, 71, 74, 77},
    {57, 69, 72, 76, 79},
}};
constexpr int kReferenceVelocity = 110;
constexpr int kChordChannel = 0;
constexpr int kVolumeController = 7;

// The loudest sample each program of the list reaches on the reference
// strikes, at volume 127 and gain 1, on a synthesizer of its own (the
// effects of one that has played sweep from another place than a new one's,
// which the export matches); zeros when the soundfont does not load.
std::array<double, kListedPrograms> measurePeaks(const std::string& soundfont, double sampleRate) {
  std::array<double, kListedPrograms> peaks{};
  FluidInstance fluid;
  fluid.settings = new_fluid_settings();
  if (!fluid.settings) return peaks;
  fluid_settings_setnum(fluid.settings, "synth.sample-rate", sampleRate);
  fluid_settings_setnum(fluid.settings, "synth.gain", 1.0);
  fluid.synth = new_fluid_synth(fluid.settings);
  if (!fluid.synth || !loadSoundfont(fluid.synth, soundfont).empty()) return peaks;
  fluid_synth_t* synth = fluid.synth;
  const int frames = static_cast<int>(sampleRate / 2);
  std::vector<float> left(static_cast<size_t>(frames)), right(left.size());
  for (int p = 0; p < kListedPrograms; ++p) {
    for (const auto& chord : kReferenceChords) {
      fluid_synth_system_reset(synth);
      fluid_synth_program_change(synth, kChordChannel, p);
      fluid_synth_cc(synth, kChordChannel, kVolumeController, 127);
      for (int key : chord) fluid_synth_noteon(synth, kChordChannel, key, kReferenceVelocity);
      fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
      for (int i = 0; i < frames; ++i) {
        const auto at = static_cast<size_t>(i);
        peaks[static_cast<size_t>(p)] =
            std::max({peaks[static_cast<size_t>(p)], static_cast<double>(std::fabs(left[at])),
                      static_cast<double>(std::fabs(right[at]))});
      }
      for (int key : chord) fluid_synth_noteoff(synth, kChordChannel, key);
      fluid_synth_all_sounds_off(synth, -1);
      fluid_synth_write_float(synth, 4096, left.data(), 0, 1, right.data(), 0, 1);
    }
  }
  return peaks;
}

// The levels of every soundfont a synthesizer of this process has loaded,
// by its path; the audio thread reads them at each program change.
std::mutex levelsLock;
std::map<std::string, ProgramLevels>& knownLevels() {
  static std::map<std::string, ProgramLevels> known;
  return known;
}

// The levels of `soundfont`: from the user's cache when the file there is
// the same, else measured and put into the cache.
ProgramLevels levelsFor(const std::string& soundfont, double sampleRate) {
  const std::lock_guard<std::mutex> hold(levelsLock);
  const std::optional<SoundfontKey> key = soundfontKey(soundfont);
  const std::string cachePath = levelCachePath();
  std::string cache;
  if (key && !cachePath.empty()) {
    if (platform::readWholeFile(cachePath, cache) != platform::kOk) cache.clear();
    if (const auto cached = findLevels(cache, *key)) return knownLevels()[soundfont] = *cached;
  }
  const ProgramLevels measured = levelsFromPeaks(measurePeaks(soundfont, sampleRate));
  if (key && !cachePath.empty()) {
    // A cache that cannot be written costs a measurement next time, no more.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(cachePath).parent_path(), ec);
    (void)platform::writeFileAtomic(cachePath, withLevels(cache, *key, measured));
  }
  return knownLevels()[soundfont] = measured;
}

// The levels of the soundfont `synth` plays, as levelsFor() found them.
std::optional<ProgramLevels> levelsOf(fluid_synth_t* synth) {
  fluid_sfont_t* font = fluid_synth_get_sfont(synth, 0);
  const char* name = font ? fluid_sfont_get_name(font) : nullptr;
  if (!name) return std::nullopt;
  const std::lock_guard<std::mutex> hold(levelsLock);
  const auto it = knownLevels().find(name);
  if (it == knownLevels().end()) return std::nullopt;
  return it->second;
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
  const ProgramLevels levels = levelsFor(soundfont, sampleRate);
  fluid_synth_set_gain(fluid->synth, static_cast<float>(kSynthGain * levels.gain));
  error = {};
  return fluid;
}

void selectProgram(fluid_synth_t* synth, int channel, int program) {
  fluid_synth_program_change(synth, channel, program);
  const ProgramLevels levels = levelsOf(synth).value_or(ProgramLevels{});
  // Programs past the list (only from outside the player) keep the volume
  // of the other channels.
  const bool listed = channel == kChordChannel && program >= 0 && program < kListedPrograms;
  fluid_synth_cc(synth, channel, kVolumeController,
                 listed ? levels.volume[static_cast<size_t>(program)] : levels.otherVolume);
}

std::optional<ProgramLevels> soundfontLevels(fluid_synth_t* synth) {
  return levelsOf(synth);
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
