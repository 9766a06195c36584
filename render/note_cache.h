#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/block_store.h"
#include "render/note_plan.h"
#include "render/voice_slots.h"

namespace kov::render {

// A distinct note of the song and how it sounds: kept (rendered once, mixed
// wherever it is struck) or direct (played on the direct synthesizer).
struct CachedNote {
  enum class Way { kUndecided, kKept, kDirect };
  NoteKey key;
  Way way = Way::kUndecided;
  uint64_t unfinished = 0;  // strikes not yet sounded to their end
  BlockStore audio;         // dry
  BlockStore sends;         // what it sends to the reverb (left) and the chorus (right)
  // Or, when its sends are shares of its sound's channels, no store but the
  // bus that gives the reverb its share, and the chorus share.
  size_t bus = 0;
  ChannelShare chorusShare;
  std::vector<VoiceStart> voices;
  bool voicesKnown = false;  // for a direct note, once it has been struck alone
  size_t bytes() const {
    return audio.bytes() + sends.bytes() + voices.size() * sizeof(VoiceStart);
  }
};

// The distinct notes of a render and the memory their kept renderings
// take, within a budget: a kept note gives its room back once its last
// strike has sounded to its end.
class NoteCache {
 public:
  explicit NoteCache(size_t budgetBytes = 0) : budget_(budgetBytes) {}

  // One undecided note for each distinct note of `plan`.
  void reset(const NotePlan& plan);

  size_t size() const { return notes_.size(); }
  CachedNote& operator[](size_t i) { return notes_[i]; }
  const CachedNote& operator[](size_t i) const { return notes_[i]; }

  // Whether any room is left, and whether `bytes` more would fit.
  bool hasRoom() const { return used_ < budget_; }
  bool fits(size_t bytes) const { return used_ + bytes <= budget_; }
  // The note is kept, its renderings counted.
  void keep(CachedNote& note);
  // One strike of the note has sounded to its end.
  void finishStrike(CachedNote& note);
  // Every note is played directly from now on; the renderings go.
  void dropAll();

  size_t used() const { return used_; }
  size_t peak() const { return peak_; }

 private:
  std::vector<CachedNote> notes_;
  size_t budget_;
  size_t used_ = 0;
  size_t peak_ = 0;
};

}  // namespace kov::render
