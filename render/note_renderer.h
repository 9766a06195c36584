#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "render/block_store.h"
#include "render/note_cache.h"
#include "render/note_plan.h"
#include "render/voice_slots.h"

namespace kov::render {

// Buses for notes whose reverb send is a share of their sound's channels:
// one for each share, as many as a song's instruments and clicks need.
inline constexpr size_t kMaxBuses = 8;

// Renders each distinct note on its own on a synthesizer of its own, struck
// from silence, dry and with what it sends to the reverb and the chorus
// kept apart, and keeps it in the note cache when it fits.
class NoteRenderer {
 public:
  // `chorusDelay`: the frames by which the effects' chorus hands its input
  // out late (see EffectUnits).
  NoteRenderer(std::unique_ptr<midi::FluidInstance> synth, std::string soundfont, double sampleRate,
               size_t chorusDelay, NoteCache& notes);

  // Before a render: no buses, and a fresh synthesizer once it was used.
  void restart();
  size_t polyphony() const;

  struct Survey {
    bool chorus = false;     // a note sends to the chorus, so the effects run one
    bool mayRunOut = false;  // of voices
  };
  // Strikes each distinct note of `plan` once, from silence: whether any
  // sends to the chorus, and whether the notes, each sounding no longer
  // than its voices' longest release after it is let go, could ever want
  // more voices at once than one synthesizer has.
  Survey survey(const NotePlan& plan);

  // Renders the note for up to `maxBlocks` blocks and keeps it, true, or
  // leaves it to be played directly: a note whose voices cut others (an
  // exclusive class), or one that does not fit in the cache. `force` keeps
  // it whatever it holds (when no direct synthesizer can be made).
  bool render(CachedNote& note, uint64_t maxBlocks, bool force);
  // The output levels and first block of each voice of a note played
  // directly, to give it the start it has in one synthesizer.
  void knowVoices(CachedNote& note);

  // Bus 0 is the mix itself; bus b carries the notes that send
  // busShares()[b - 1] of their sound to the reverb.
  const std::vector<ChannelShare>& busShares() const { return busShares_; }

 private:
  // Sums over a note of the products of its sound's channels and of what
  // it sends to an effect, to measure that send as a share of the channels.
  struct SendSums {
    double ll = 0, lr = 0, rr = 0, sl = 0, sr = 0, ss = 0;
  };
  bool strikeAlone(const NoteKey& k, bool reverbAsChorus, bool& chorusSend);
  uint64_t play(const NoteKey& k, uint64_t maxBlocks, BlockStore* dry, std::vector<float>& chorus,
                bool whole, bool force, std::vector<VoiceStart>* voices, SendSums& sums);
  bool routeSends(CachedNote& note, const SendSums& reverb, const SendSums* chorus);
  void firstBlocks(const NoteKey& k, std::vector<VoiceStart>& voices);

  std::unique_ptr<midi::FluidInstance> synth_;
  bool used_ = false;
  std::string soundfont_;
  double sampleRate_;
  size_t chorusDelay_;
  NoteCache& notes_;
  BlockStore scratch_;      // the note being rendered
  BlockStore sendScratch_;  // and its sends
  // The voices struck last, in the order the synthesizer gave them slots,
  // and their output levels as the note's own.
  std::vector<fluid_voice_t*> struck_;
  std::vector<VoiceLevels> struckLevels_;
  std::vector<float> reverbOut_, chorusOut_;  // the note's chorus output in each pass
  std::vector<ChannelShare> busShares_;
};

}  // namespace kov::render
