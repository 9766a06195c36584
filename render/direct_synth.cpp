#include "render/direct_synth.h"

#include <algorithm>

#include "playback/midi/short_message.h"

namespace kov::render {

using midi::ShortMessage;

void listVoices(fluid_synth_t* synth, std::vector<fluid_voice_t*>& list) {
  list.assign(static_cast<size_t>(std::max(0, fluid_synth_get_polyphony(synth))) + 1, nullptr);
  fluid_synth_get_voicelist(synth, list.data(), static_cast<int>(list.size()), -1);
}

void DirectSynth::reset(const NotePlan& plan) {
  synth_.reset();
  queue_ = {};
  for (const PlannedProgram& p : plan.programs) queue_.push({p.frame, p.order, 1, p.word});
  programs_.fill(-1);
  playing_ = false;
  rendered_ = 0;
  levels_.clear();
  nextId_ = 0;
}

bool DirectSynth::open(int cores) {
  if (synth_) return true;
  midi::OpenError error;
  synth_ = midi::newFluidInstance(
      soundfont_, sampleRate_,
      [cores](fluid_settings_t* s) { fluid_settings_setint(s, "synth.cpu-cores", cores); }, error);
  return synth_ != nullptr;
}

void DirectSynth::queue(const PlannedNote& n) {
  const uint32_t key = uint32_t{n.key.key} << 8;
  queue_.push({n.onFrame, n.onOrder, 1,
               (0x90u | n.key.channel) | key | (uint32_t{n.key.velocity} << 16), n.distinct});
  if (n.releaseBlock != kNever)
    queue_.push({n.offFrame, n.offOrder, 0, (0x80u | n.key.channel) | key});
}

const DirectMessage* DirectSynth::next(uint64_t endFrame) const {
  return !queue_.empty() && queue_.top().frame < endFrame ? &queue_.top() : nullptr;
}

void DirectSynth::renderUntil(uint64_t frame, uint64_t chunkFrame, float* chunk) {
  if (!playing_ || rendered_ >= frame) return;
  while (rendered_ < frame) {
    // What comes before the chunk is rendered only to keep the effects'
    // clock (the silence before the first direct note) or to come to the
    // song's state (a song played alone from the middle on), and dropped.
    const uint64_t at = rendered_;
    const uint64_t until = at < chunkFrame ? std::min(frame, chunkFrame) : frame;
    const auto n = static_cast<int>(std::min<uint64_t>(until - at, 4096));
    buffer_.resize(static_cast<size_t>(n) * 2);
    fluid_synth_write_float(synth_->synth, n, buffer_.data(), 0, 2, buffer_.data(), 1, 2);
    if (at >= chunkFrame) {
      float* out = chunk + (at - chunkFrame) * 2;
      for (size_t i = 0; i < buffer_.size(); ++i) out[i] += buffer_[i];
    }
    rendered_ += static_cast<uint64_t>(n);
  }
  // Marks the voices that have ended, for the slots.
  fluid_synth_get_active_voice_count(synth_->synth);
}

const DirectSynth::Started& DirectSynth::playNext(uint64_t chunkFrame, float* chunk) {
  const DirectMessage dm = queue_.top();
  queue_.pop();
  started_.voices.clear();
  const ShortMessage m = midi::decodeShortMessage(dm.word);
  if (m.kind == ShortMessage::kProgramChange) programs_[m.channel] = m.data1;
  if (!synth_) return started_;
  if (!playing_) {
    if (m.kind != ShortMessage::kNoteOn) return started_;
    // Starts with the programs chosen so far, from frame 0.
    for (int ch = 0; ch < 16; ++ch) {
      if (programs_[static_cast<size_t>(ch)] >= 0) {
        midi::selectProgram(synth_->synth, ch, programs_[static_cast<size_t>(ch)]);
      }
    }
    playing_ = true;
    rendered_ = 0;
  }
  renderUntil(dm.frame, chunkFrame, chunk);
  midi::playShortMessage(synth_->synth, m);
  if (m.kind != ShortMessage::kNoteOn || m.data2 == 0) return started_;
  // The voices of the newest note started, if it started any.
  listVoices(synth_->synth, list_);
  bool any = false;
  unsigned newest = 0;
  for (fluid_voice_t* v : list_) {
    if (v && fluid_voice_get_id(v) >= nextId_) {
      any = true;
      newest = std::max(newest, fluid_voice_get_id(v));
    }
  }
  if (!any) return started_;
  nextId_ = newest + 1;
  started_.distinct = dm.distinct;
  started_.block = blockOf(dm.frame);
  started_.id = newest;
  for (fluid_voice_t* v : list_) {
    if (v && fluid_voice_get_id(v) == newest) started_.voices.push_back(v);
  }
  return started_;
}

VoiceLevels DirectSynth::exchangeLevels(fluid_voice_t* voice, const VoiceLevels& own) {
  auto last = std::find_if(levels_.begin(), levels_.end(),
                           [voice](const auto& p) { return p.first == voice; });
  if (last == levels_.end()) last = levels_.insert(levels_.end(), {voice, {}});
  const VoiceLevels before = last->second;
  last->second = own;
  return before;
}

}  // namespace kov::render
