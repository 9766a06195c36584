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
  std::string soundfont;    // "" = findSoundfont()
  bool audioDevice = true;  // false: no audio driver, the caller renders
  double sampleRate = 44100;
};

// The built-in synthesizer. With an audio device it plays through the
// system's audio driver (PipeWire, PulseAudio or ALSA) with a short period;
// without one it makes sound only when renderFrames() asks, which serves
// tests and export to audio files.
class SynthPort final : public MidiOutPort {
 public:
  static std::unique_ptr<SynthPort> open(const SynthOptions& options, OpenError& error);
  ~SynthPort() override;
  SynthPort(const SynthPort&) = delete;
  SynthPort& operator=(const SynthPort&) = delete;

  void send(uint32_t word) override;

  // Renders `frames` stereo frames into `interleaved` (2 * frames samples,
  // left first). Only for a port opened without an audio device.
  void renderFrames(int frames, int16_t* interleaved);

  double sampleRate() const;
  const std::string& soundfont() const;
  bool hasAudioDevice() const;

 private:
  struct Engine;
  explicit SynthPort(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace kov::midi
