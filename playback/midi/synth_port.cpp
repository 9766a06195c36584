#include "playback/midi/synth_port.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/catalogue.h"
#include "playback/midi/clip_guard.h"
#include "playback/midi/fluid_instance.h"
#include "playback/midi/frame_scheduler.h"
#include "playback/midi/key_order.h"
#if KOV_WITH_PULSEAUDIO
#include "playback/midi/pulse_output.h"
#endif
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

constexpr int kPeriods = 2;

void collectOption(void* data, const char*, const char* option) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(option);
}

// The outputs a build may be configured without: PulseAudio through an
// output of our own (libpulse), and JACK through FluidSynth's driver.
bool leftOutOfThisBuild(const std::string& driver) {
  return (!KOV_WITH_PULSEAUDIO && driver == "pulseaudio") || (!KOV_WITH_JACK && driver == "jack");
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The audio drivers to try, best first: the one chosen, else the sound
// servers (PipeWire, and PulseAudio, which PipeWire also serves), then bare
// ALSA; only those this FluidSynth was built with. None of them built:
// FluidSynth's own default.
std::vector<std::string> driversToTry(fluid_settings_t* settings, const std::string& chosen) {
  if (!chosen.empty()) return {chosen};
  std::vector<std::string> built;
  fluid_settings_foreach_option(settings, "audio.driver", &built, collectOption);
  std::erase_if(built, leftOutOfThisBuild);
  std::vector<std::string> order;
  for (const char* name : {"pipewire", "pulseaudio", "alsa"}) {
    for (const std::string& b : built) {
      if (b == name) order.push_back(b);
    }
  }
  if (order.empty()) {
    char* fallback = nullptr;
    if (fluid_settings_dupstr(settings, "audio.driver", &fallback) == FLUID_OK && fallback) {
      order.emplace_back(fallback);
      fluid_free(fallback);
    }
  }
  return order;
}

// The setting that names a driver's device: JACK is reached by its server's
// name and the file driver writes to a file name; the others have a device.
std::string deviceSetting(const std::string& driver) {
  if (driver == "jack") return "audio.jack.server";
  if (driver == "file") return "audio.file.name";
  return "audio." + driver + ".device";
}

// Sets up `settings` for `driver`; false with the reason when the driver
// has no place for the device asked for.
bool configureDriver(fluid_settings_t* settings, const std::string& driver,
                     const std::string& device, std::string& reason) {
  fluid_settings_setstr(settings, "audio.driver", driver.c_str());
  if (driver == "jack") {
    // Straight to the system's playback ports, as a user without a patch
    // bay expects.
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
  }
  if (!device.empty()) {
    const std::string name = deviceSetting(driver);
    if (fluid_settings_get_type(settings, name.c_str()) != FLUID_STR_TYPE) {
      reason = platform::fillIn(
          platform::translate("MidiOut", "オーディオドライバー %1 はデバイスを取りません"),
          {driver});
      return false;
    }
    fluid_settings_setstr(settings, name.c_str(), device.c_str());
  }
  return true;
}

}  // namespace

std::vector<std::string> builtAudioDrivers() {
  fluid_settings_t* settings = new_fluid_settings();
  std::vector<std::string> built;
  if (settings) {
    fluid_settings_foreach_option(settings, "audio.driver", &built, collectOption);
    delete_fluid_settings(settings);
  }
  std::erase_if(built, leftOutOfThisBuild);
  return built;
}

SynthOptions synthOptionsFromEnvironment(OpenError& error) {
  SynthOptions options;
  error = {};
  if (const char* driver = std::getenv("KOV_AUDIO_DRIVER")) options.driver = driver;
  if (const char* device = std::getenv("KOV_AUDIO_DEVICE")) options.device = device;
  if (const char* period = std::getenv("KOV_AUDIO_PERIOD"); period && *period) {
    const std::string_view text(period);
    int frames = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (ec != std::errc{} || end != text.data() + text.size() || frames < kMinPeriodFrames ||
        frames > kMaxPeriodFrames) {
      error = {kAudioSettings, "KOV_AUDIO_PERIOD is \"" + std::string(text) +
                                   "\": it takes a number of frames from " +
                                   std::to_string(kMinPeriodFrames) + " to " +
                                   std::to_string(kMaxPeriodFrames)};
      return options;
    }
    options.periodFrames = frames;
  }
  return options;
}

namespace {

// The drivers that render through a callback of ours, where a message can
// be placed on its own frame; the others (the file writer, SDL) take each
// message at the start of their next period.
bool rendersThroughCallback(const std::string& driver) {
  for (const char* name : {"alsa", "jack", "oss", "pulseaudio", "pipewire"}) {
    if (driver == name) return true;
  }
  return false;
}

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Timed {
  int64_t dueNs;  // its arrival, later for a delayed word
  uint32_t word;
};

}  // namespace

struct SynthPort::Engine {
  std::unique_ptr<FluidInstance> fluid;
  ClipGuard guard;
  fluid_audio_driver_t* driver = nullptr;
  double sampleRate = 0;
  std::string soundfont;

  // With a callback driver: what send() hands to the audio thread, and what
  // that thread still holds for a later block.
  bool scheduled = false;
  std::mutex incomingMutex;
  std::vector<Timed> incoming;
  KeyOrder order;  // of the words sent, kept with `incoming`
  // In the order of their due times; a delayed word waits among the later
  // ones.
  std::vector<Timed> pending;
  size_t pendingHead = 0;
  std::unique_ptr<FrameScheduler> scheduler;

#if KOV_WITH_PULSEAUDIO
  std::unique_ptr<PulseOutput> pulse;
#endif

  ~Engine() {
#if KOV_WITH_PULSEAUDIO
    // The output's thread reads the synth: it goes first.
    pulse.reset();
#endif
    if (driver) delete_fluid_audio_driver(driver);
  }

  bool playing() const {
#if KOV_WITH_PULSEAUDIO
    if (pulse) return true;
#endif
    return driver != nullptr;
  }

  // Opens the output `name` with `settings`: PulseAudio on an output of our
  // own, rendering through render(), the other callback drivers through
  // render() too, the rest (the file writer, SDL) as FluidSynth renders.
  bool openOutput(fluid_settings_t* settings, const std::string& name,
                  [[maybe_unused]] const std::string& device, [[maybe_unused]] int period) {
    scheduled = rendersThroughCallback(name);
    if (!scheduled) {
      driver = new_fluid_audio_driver(settings, fluid->synth);
      return driver != nullptr;
    }
    scheduler = std::make_unique<FrameScheduler>(sampleRate);
#if KOV_WITH_PULSEAUDIO
    if (name == "pulseaudio") {
      std::string reason;
      int priority = 0;
      fluid_settings_getint(settings, "audio.realtime-prio", &priority);
      pulse = PulseOutput::open(
          device, sampleRate, period, priority,
          [this](int frames, float* left, float* right) {
            float* out[2] = {left, right};
            render(this, frames, 0, nullptr, 2, out);
          },
          reason);
      if (!pulse) fluid_log(FLUID_ERR, "%s", reason.c_str());
      return pulse != nullptr;
    }
#endif
    driver = new_fluid_audio_driver2(settings, &Engine::render, this);
    return driver != nullptr;
  }

  // The audio thread's block: rendered piece by piece, each message applied
  // at its own frame.
  static int render(void* data, int len, int, float*[], int nout, float* out[]) {
    auto* self = static_cast<Engine*>(data);
    if (nout < 2 || len <= 0) return FLUID_OK;
    fluid_synth_t* synth = self->fluid->synth;
    FrameScheduler& scheduler = *self->scheduler;
    scheduler.beginBlock(steadyNs(), len);
    {
      std::lock_guard<std::mutex> lock(self->incomingMutex);
      for (const Timed& m : self->incoming) {
        const auto at = std::upper_bound(
            self->pending.begin() + static_cast<ptrdiff_t>(self->pendingHead), self->pending.end(),
            m.dueNs, [](int64_t due, const Timed& t) { return due < t.dueNs; });
        self->pending.insert(at, m);
      }
      self->incoming.clear();
    }
    int done = 0;
    while (self->pendingHead < self->pending.size()) {
      const Timed& m = self->pending[self->pendingHead];
      const int at = scheduler.frameFor(m.dueNs);
      if (at >= len) break;
      if (at > done) {
        fluid_synth_write_float(synth, at - done, out[0], done, 1, out[1], done, 1);
        done = at;
      }
      playShortMessage(synth, decodeShortMessage(m.word));
      ++self->pendingHead;
    }
    if (self->pendingHead == self->pending.size()) {
      self->pending.clear();
      self->pendingHead = 0;
    }
    if (done < len) fluid_synth_write_float(synth, len - done, out[0], done, 1, out[1], done, 1);
    self->guard.apply(out[0], out[1], len);
    scheduler.endBlock();
    return FLUID_OK;
  }
};

SynthPort::SynthPort(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
SynthPort::~SynthPort() = default;

std::unique_ptr<SynthPort> SynthPort::open(const SynthOptions& options, OpenError& error) {
  if (options.audioDevice && !options.driver.empty()) {
    const std::vector<std::string> built = builtAudioDrivers();
    if (leftOutOfThisBuild(options.driver)) {
      error = {kAudioSettings,
               platform::fillIn(
                   platform::translate("MidiOut",
                                       "オーディオドライバー \"%1\" はこのビルドにありません"
                                       "(KOV_AUDIO_DRIVER)。このビルドにあるもの: %2"),
                   {options.driver, joined(built)})};
      return nullptr;
    }
    if (std::find(built.begin(), built.end(), options.driver) == built.end()) {
      error = {kAudioSettings,
               platform::fillIn(
                   platform::translate("MidiOut",
                                       "オーディオドライバー \"%1\" はありません"
                                       "(KOV_AUDIO_DRIVER)。この FluidSynth にあるもの: %2"),
                   {options.driver, joined(built)})};
      return nullptr;
    }
  }
  auto engine = std::make_unique<Engine>();
  engine->soundfont = resolveSoundfont(options.soundfont, error);
  if (engine->soundfont.empty()) return nullptr;
  const int period = options.periodFrames > 0 ? options.periodFrames : kDefaultPeriodFrames;
  engine->fluid = newFluidInstance(
      engine->soundfont, options.sampleRate,
      [period](fluid_settings_t* settings) {
        fluid_settings_setint(settings, "audio.period-size", period);
        fluid_settings_setint(settings, "audio.periods", kPeriods);
      },
      error);
  if (!engine->fluid) return nullptr;
  fluid_settings_t* settings = engine->fluid->settings;
  fluid_settings_getnum(settings, "synth.sample-rate", &engine->sampleRate);

  if (options.audioDevice) {
    const std::vector<std::string> drivers = driversToTry(settings, options.driver);
    for (const std::string& driver : drivers) {
      std::string reason;
      if (!configureDriver(settings, driver, options.device, reason)) {
        error = {kAudioSettings,
                 platform::fillIn(platform::translate("MidiOut", "%1(KOV_AUDIO_DEVICE は \"%2\")"),
                                  {reason, options.device})};
        return nullptr;
      }
      if (engine->openOutput(settings, driver, options.device, period)) break;
    }
    if (!engine->playing()) {
      const std::string device =
          options.device.empty()
              ? std::string()
              : platform::fillIn(platform::translate("MidiOut", "、デバイス %1"), {options.device});
      error = {
          kAudioOutput,
          platform::fillIn(platform::translate(
                               "MidiOut",
                               "音を出せません: サウンドサーバーもオーディオデバイスも応えません"
                               "でした(試したもの %1%2、周期 %3 フレーム)\nサウンドフォント: %4"),
                           {joined(drivers), device, std::to_string(period), engine->soundfont})};
      return nullptr;
    }
  }
  error = {};
  return std::unique_ptr<SynthPort>(new SynthPort(std::move(engine)));
}

void SynthPort::send(uint32_t word) {
  sendDelayed(word, 0);
}

void SynthPort::sendDelayed(uint32_t word, uint32_t delayUs) {
  if (engine_->scheduled) {
    const int64_t due = steadyNs() + static_cast<int64_t>(delayUs) * 1000;
    std::lock_guard<std::mutex> lock(engine_->incomingMutex);
    engine_->incoming.push_back({engine_->order.place(word, due), word});
    return;
  }
  // Rendered on demand (tests) or by a driver that takes messages only at
  // its next period: there is no frame to delay to.
  playShortMessage(engine_->fluid->synth, decodeShortMessage(word));
}

void SynthPort::renderFrames(int frames, int16_t* interleaved) {
  if (hasAudioDevice() || frames <= 0) return;
  fluid_synth_write_s16(engine_->fluid->synth, frames, interleaved, 0, 2, interleaved, 1, 2);
}

double SynthPort::loweredDb() const {
  return -20 * std::log10(static_cast<double>(engine_->guard.gain()));
}

void SynthPort::setSongGain(double gain) {
  fluid_synth_t* synth = engine_->fluid->synth;
  const double soundfont = soundfontLevels(synth).value_or(ProgramLevels{}).gain;
  fluid_synth_set_gain(synth, static_cast<float>(kSynthGain * soundfont * gain));
  engine_->guard.restart();
}

double SynthPort::sampleRate() const {
  return engine_->sampleRate;
}
const std::string& SynthPort::soundfont() const {
  return engine_->soundfont;
}
bool SynthPort::hasAudioDevice() const {
  return engine_->playing();
}

}  // namespace kov::midi
