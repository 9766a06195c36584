#include "playback/midi/synth_port.h"

#include "playback/midi/fluid_instance.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

// A short period keeps the latency of a struck chord near one period
// (128 frames, under 3 ms at 44.1 kHz; two periods queued).
constexpr int kPeriodFrames = 128;
constexpr int kPeriods = 2;

void collectOption(void* data, const char*, const char* option) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(option);
}

// The audio drivers to try, best first: the sound servers (PipeWire, and
// PulseAudio, which PipeWire also serves), then bare ALSA; only those this
// FluidSynth was built with. None of them built: FluidSynth's own default.
std::vector<std::string> audioDrivers(fluid_settings_t* settings) {
  std::vector<std::string> built;
  fluid_settings_foreach_option(settings, "audio.driver", &built, collectOption);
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

}  // namespace

struct SynthPort::Engine {
  std::unique_ptr<FluidInstance> fluid;
  fluid_audio_driver_t* driver = nullptr;
  double sampleRate = 0;
  std::string soundfont;

  ~Engine() {
    // The driver's thread reads the synth: it goes first.
    if (driver) delete_fluid_audio_driver(driver);
  }
};

SynthPort::SynthPort(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
SynthPort::~SynthPort() = default;

std::unique_ptr<SynthPort> SynthPort::open(const SynthOptions& options, OpenError& error) {
  auto engine = std::make_unique<Engine>();
  engine->soundfont = resolveSoundfont(options.soundfont, error);
  if (engine->soundfont.empty()) return nullptr;
  engine->fluid = newFluidInstance(
      engine->soundfont, options.sampleRate,
      [](fluid_settings_t* settings) {
        fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
        fluid_settings_setint(settings, "audio.periods", kPeriods);
      },
      error);
  if (!engine->fluid) return nullptr;
  fluid_settings_t* settings = engine->fluid->settings;
  fluid_settings_getnum(settings, "synth.sample-rate", &engine->sampleRate);

  if (options.audioDevice) {
    const std::vector<std::string> drivers = audioDrivers(settings);
    for (const std::string& driver : drivers) {
      fluid_settings_setstr(settings, "audio.driver", driver.c_str());
      engine->driver = new_fluid_audio_driver(settings, engine->fluid->synth);
      if (engine->driver) break;
    }
    if (!engine->driver) {
      std::string tried;
      for (const std::string& d : drivers) tried += (tried.empty() ? "" : ", ") + d;
      error = {kAudioOutput,
               "no audio output: no sound server or audio device answered (tried " + tried + ")"};
      return nullptr;
    }
  }
  error = {};
  return std::unique_ptr<SynthPort>(new SynthPort(std::move(engine)));
}

void SynthPort::send(uint32_t word) {
  playShortMessage(engine_->fluid->synth, decodeShortMessage(word));
}

void SynthPort::renderFrames(int frames, int16_t* interleaved) {
  if (engine_->driver || frames <= 0) return;
  fluid_synth_write_s16(engine_->fluid->synth, frames, interleaved, 0, 2, interleaved, 1, 2);
}

double SynthPort::sampleRate() const {
  return engine_->sampleRate;
}
const std::string& SynthPort::soundfont() const {
  return engine_->soundfont;
}
bool SynthPort::hasAudioDevice() const {
  return engine_->driver != nullptr;
}

}  // namespace kov::midi
