#include "render/note_cache.h"

#include <algorithm>

namespace kov::render {

void NoteCache::reset(const NotePlan& plan) {
  notes_ = std::vector<CachedNote>(plan.distinct.size());
  for (size_t i = 0; i < notes_.size(); ++i) {
    notes_[i].key = plan.distinct[i];
    notes_[i].unfinished = plan.strikes[i];
  }
  used_ = 0;
  peak_ = 0;
}

void NoteCache::keep(CachedNote& note) {
  note.way = CachedNote::Way::kKept;
  used_ += note.bytes();
  peak_ = std::max(peak_, used_);
}

void NoteCache::finishStrike(CachedNote& note) {
  if (--note.unfinished == 0 && note.way == CachedNote::Way::kKept) {
    used_ -= note.bytes();
    note.audio.clear();
    note.sends.clear();
  }
}

void NoteCache::dropAll() {
  for (CachedNote& n : notes_) {
    n.audio.clear();
    n.sends.clear();
    n.way = CachedNote::Way::kDirect;
  }
  used_ = 0;
}

}  // namespace kov::render
