#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/midi/midi_out_port.h"
#include "playback/midi/port_open.h"

namespace kov::midi {

// The places a Debian system keeps General MIDI soundfonts, best first.
const std::vector<std::string>& debianSoundfonts();

// The soundfont to load: KOV_SOUNDFONT when set, else the first of the
// Debian places that exists; "" when there is none.
std::string findSoundfont();

struct SynthOptions {
  std::string soundfont{};  // "" = findSoundfont()
  bool audioDevice = true;  // false: no audio driver, the caller renders
  double sampleRate = 44100;
  // The audio output (KOV_AUDIO_DRIVER, KOV_AUDIO_DEVICE, KOV_AUDIO_PERIOD):
  // a FluidSynth audio driver ("" = the first that answers of PipeWire,
  // PulseAudio and ALSA), its device ("" = the driver's default) and the
  // period in frames (0 = kDefaultPeriodFrames).
  std::string driver{};
  std::string device{};
  int periodFrames = 0;
};

// 2048 frames (46 ms at 44.1 kHz): what a sound server keeps without
// running dry on a busy machine (shorter periods played gaps of silence).
// Each message still sounds on its own frame, one constant latency later,
// so the period does not move the beat.
inline constexpr int kDefaultPeriodFrames = 2048;
inline constexpr int kMinPeriodFrames = 64;

inline constexpr int kMaxPeriodFrames = 8192;

// The audio drivers this FluidSynth was built with.
std::vector<std::string> builtAudioDrivers();

// The synthesizer options from the environment: KOV_AUDIO_DRIVER,
// KOV_AUDIO_DEVICE and KOV_AUDIO_PERIOD. A period that is not a number of
// frames from 64 to 8192 fails with kAudioSettings.
SynthOptions synthOptionsFromEnvironment(OpenError& error);

// The built-in synthesizer. With an audio device it plays through the
// system's audio driver (PipeWire, PulseAudio or ALSA, or the one chosen),
// each message on the frame one constant latency after send() (see
// FrameScheduler), a delayed one that many frames later; without one it makes sound only when
// renderFrames() asks, at once, which serves tests and export to audio files.
class SynthPort final : public MidiOutPort {
 public:
  static std::unique_ptr<SynthPort> open(const SynthOptions& options, OpenError& error);
  ~SynthPort() override;
  SynthPort(const SynthPort&) = delete;
  SynthPort& operator=(const SynthPort&) = delete;

  void send(uint32_t word) override;
  void sendDelayed(uint32_t word, uint32_t delayUs) override;

  // Renders `frames` stereo frames into `interleaved` (2 * frames samples,
  // left first). Only for a port opened without an audio device.
  void renderFrames(int frames, int16_t* interleaved);

  // How far live play through the audio device has lowered its level so
  // that no sample reached kLiveCeilingDbfs (see ClipGuard), in dB; 0 while
  // nothing would have. renderFrames() gives the synthesizer's own samples.
  double loweredDb() const;

  // The level of the song about to play, a gain on the synthesizer's own
  // (1 keeps it), for renderFrames() as for the audio device; set as a song
  // starts, it also lets the song start unlowered by the one before. The
  // messages the port is sent stay as they are.
  void setSongGain(double gain);

  double sampleRate() const;
  const std::string& soundfont() const;
  bool hasAudioDevice() const;

 private:
  struct Engine;
  explicit SynthPort(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace kov::midi
