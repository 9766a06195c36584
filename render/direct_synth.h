#pragma once

#include <fluidsynth.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "playback/midi/fluid_instance.h"
#include "render/note_plan.h"
#include "render/voice_slots.h"

namespace kov::render {

// A message for the direct synthesizer, in the order the performance sent
// it.
struct DirectMessage {
  uint64_t frame = 0;
  size_t order = 0;
  // A note released by the Note On of the same key gets a Note Off of that
  // message's order: it goes first, as FluidSynth releases the old voices
  // before it starts the new ones.
  int rank = 1;  // 0 for such a Note Off
  uint32_t word = 0;
  size_t distinct = SIZE_MAX;  // the note a Note On strikes
  bool operator>(const DirectMessage& o) const {
    if (frame != o.frame) return frame > o.frame;
    if (order != o.order) return order > o.order;
    return rank > o.rank;
  }
};

// The direct synthesizer: one of the usual kind that plays the notes not
// kept, among the performance's program changes, as live play does, from a
// queue of their messages in the order sent. Once it plays, it runs from
// the performance's frame 0 on, as one synthesizer would, so that its
// chorus and reverb sweep in step with a synthesizer playing the whole
// song; what it renders before the chunk being mixed is dropped.
class DirectSynth {
 public:
  DirectSynth(std::string soundfont, double sampleRate)
      : soundfont_(std::move(soundfont)), sampleRate_(sampleRate) {}

  // A new render: no synthesizer, nothing played, the program changes of
  // `plan` queued.
  void reset(const NotePlan& plan);
  // Makes the synthesizer when it is first needed, its voices rendered on
  // `cores` (the same samples as on one); false when it cannot be made.
  bool open(int cores = 1);

  // The note's Note On, and the message that released it (a repeated key's
  // Note On releases as a Note Off does, so a Note Off stands for either).
  void queue(const PlannedNote& note);
  // The next message queued, when one is sent before `endFrame`.
  const DirectMessage* next(uint64_t endFrame) const;

  // The voices a Note On started (in the order of their slots) and their
  // number; none for any other message.
  struct Started {
    size_t distinct = SIZE_MAX;
    uint64_t block = 0;
    unsigned id = 0;
    std::vector<fluid_voice_t*> voices;
  };
  // Plays the next message, the synthesizer rendered up to its frame into
  // `chunk`: interleaved stereo, added to, starting at `chunkFrame`.
  const Started& playNext(uint64_t chunkFrame, float* chunk);
  // Renders up to `frame` into `chunk` likewise.
  void renderUntil(uint64_t frame, uint64_t chunkFrame, float* chunk);

  // The output levels `voice` had last (none for a voice never used), which
  // its next note fades in from; they become `own`.
  VoiceLevels exchangeLevels(fluid_voice_t* voice, const VoiceLevels& own);

 private:
  std::string soundfont_;
  double sampleRate_;
  std::unique_ptr<midi::FluidInstance> synth_;
  std::priority_queue<DirectMessage, std::vector<DirectMessage>, std::greater<>> queue_;
  std::array<int, 16> programs_{};
  bool playing_ = false;
  uint64_t rendered_ = 0;  // frames
  std::vector<float> buffer_;
  std::vector<std::pair<fluid_voice_t*, VoiceLevels>> levels_;
  unsigned nextId_ = 0;  // FluidSynth numbers its notes' voices from 0 up
  std::vector<fluid_voice_t*> list_;
  Started started_;
};

// The voices `synth` plays, in the order it gave them slots, a null after
// the last.
void listVoices(fluid_synth_t* synth, std::vector<fluid_voice_t*>& list);

}  // namespace kov::render
