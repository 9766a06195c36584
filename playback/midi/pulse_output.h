#pragma once

// The synthesizer's own PulseAudio output (PipeWire serves it too). The
// sound server asks for audio whenever its buffer has room, and the block is
// rendered and written on that same thread, which keeps a buffer of one
// period filled in quarter periods. (FluidSynth's own PulseAudio driver
// renders a whole period on a thread of its own and hands it over through a
// second one; on a busy machine that played gaps of silence where a single
// thread, with the same buffer, played none.)

#include <functional>
#include <memory>
#include <string>

namespace kov::midi {

class PulseOutput {
 public:
  // Fills `left` and `right` with `frames` frames, on the output's thread.
  using Render = std::function<void(int frames, float* left, float* right)>;

  // Connects to the sound server (PULSE_SERVER or the user's) and plays on
  // `device` ("" = the server's default sink). The output's thread asks for
  // real-time priority `realtimePriority` (0: none), as FluidSynth's audio
  // threads do, and runs on without it where the system refuses. Null with
  // the reason in `reason` when the server or the sink does not answer.
  static std::unique_ptr<PulseOutput> open(const std::string& device, double sampleRate,
                                           int periodFrames, int realtimePriority, Render render,
                                           std::string& reason);
  ~PulseOutput();
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

 private:
  struct Connection;
  explicit PulseOutput(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace kov::midi
