#include "pattern_editor/note_grid.h"

namespace kov::gui {
namespace {

constexpr int kSteps = patterns::kSteps;

size_t at(int step) {
  return static_cast<size_t>(((step % kSteps) + kSteps) % kSteps);
}

int boxWidth(int steps) {
  return kStepPixels * steps + 1;
}

}  // namespace

NoteGrid::NoteGrid() {
  clear();
}

void NoteGrid::resetBox(int step) {
  NoteBox& box = boxes_[at(step)];
  box = NoteBox{};
  box.left = kGridLeft + kStepPixels * step;
}

void NoteGrid::resetStep(int step) {
  pattern_.noteStart[at(step)] = false;
  pattern_.heights[at(step)] = 0;
  pattern_.lengths[at(step)] = 1;
  pattern_.covered[at(step)] = false;
  resetBox(step);
}

void NoteGrid::clear() {
  for (int i = 0; i < kSteps; ++i) resetStep(i);
  pattern_.wrapsAround = false;
  pattern_.wrapStart = 0;
  pattern_.selectedStep.reset();
}

bool NoteGrid::isWrappingNote(int step) const {
  return pattern_.wrapsAround && step == pattern_.wrapStart;
}

void NoteGrid::paintNote(int step, bool selected) {
  boxes_[at(step)].selected = selected;
  if (isWrappingNote(step)) boxes_[0].selected = selected;
}

bool NoteGrid::createNote(int step) {
  if (pattern_.covered[at(step)]) return false;
  if (pattern_.selectedStep) paintNote(*pattern_.selectedStep, false);
  resetBox(step);
  boxes_[at(step)].visible = true;
  pattern_.noteStart[at(step)] = true;
  pattern_.heights[at(step)] = kNewNoteHeight;
  pattern_.covered[at(step)] = true;
  pattern_.selectedStep = step;
  paintNote(step, true);
  return true;
}

void NoteGrid::pressNote(int step) {
  if (step == 0 && pattern_.wrapsAround) step = pattern_.wrapStart;
  if (pattern_.selectedStep == step) {
    editMode_ = editMode_ == EditMode::Length ? EditMode::Height : EditMode::Length;
    return;
  }
  if (pattern_.selectedStep) paintNote(*pattern_.selectedStep, false);
  paintNote(step, true);
  pattern_.selectedStep = step;
}

void NoteGrid::deleteNote(int step) {
  if (step == 0 && pattern_.wrapsAround) step = pattern_.wrapStart;
  const bool wrapping = isWrappingNote(step);
  const int length = pattern_.lengths[at(step)];
  for (int k = 0; k < length; ++k) pattern_.covered[at(step + k)] = false;
  resetBox(step);
  pattern_.noteStart[at(step)] = false;
  pattern_.heights[at(step)] = 0;
  pattern_.lengths[at(step)] = 1;
  if (wrapping) {
    resetBox(0);
    pattern_.heights[0] = 0;
    pattern_.lengths[0] = 1;
    pattern_.wrapsAround = false;
  }
  pattern_.selectedStep.reset();
}

int NoteGrid::resolveSelected() {
  int s = *pattern_.selectedStep;
  if (s == 0 && pattern_.wrapsAround) {
    s = pattern_.wrapStart;
    pattern_.selectedStep = s;
  }
  return s;
}

void NoteGrid::LengthenNote() {
  const int s = resolveSelected();
  int length = pattern_.lengths[at(s)];
  // A slot from the file may hold a note longer than a bar; it is never
  // lengthened further.
  if (length >= kLongestNote || pattern_.covered[at(s + length)]) return;
  ++length;
  pattern_.lengths[at(s)] = static_cast<uint8_t>(length);
  pattern_.covered[at(s + length - 1)] = true;
  NoteBox& box = boxes_[at(s)];
  if (s + length - 1 <= kSteps - 1) {
    box.width = boxWidth(length);
    return;
  }
  box.width = boxWidth(kSteps - s);
  NoteBox& tail = boxes_[0];
  tail.width = boxWidth(s + length - kSteps);
  tail.height = box.height;
  tail.top = kBaseLine - box.height;
  tail.selected = true;
  tail.visible = true;
  pattern_.wrapStart = s;
  pattern_.wrapsAround = true;
}

void NoteGrid::ShortenNote() {
  const int s = resolveSelected();
  int length = pattern_.lengths[at(s)];
  if (length == 1) return;
  --length;
  pattern_.lengths[at(s)] = static_cast<uint8_t>(length);
  NoteBox& box = boxes_[at(s)];
  if (s + length - 1 > kSteps - 1) {
    box.width = boxWidth(kSteps - s);
    boxes_[0].width = boxWidth(s + length - kSteps);
  } else {
    box.width = boxWidth(length);
    if (s + length == kSteps && pattern_.wrapsAround) {
      resetBox(0);
      pattern_.wrapsAround = false;
    }
  }
  pattern_.covered[at(s + length)] = false;
}

void NoteGrid::RaiseNote() {
  const int s = resolveSelected();
  NoteBox& box = boxes_[at(s)];
  if (box.height >= kNewNoteHeight) return;
  box.top -= 2;
  box.height += 2;
  if (isWrappingNote(s)) {
    boxes_[0].top -= 2;
    boxes_[0].height += 2;
  }
  pattern_.heights[at(s)] = static_cast<uint8_t>(box.height);
}

void NoteGrid::LowerNote() {
  const int s = resolveSelected();
  NoteBox& box = boxes_[at(s)];
  if (box.height <= kLowestHeight) return;
  box.top += 2;
  box.height -= 2;
  if (isWrappingNote(s)) {
    boxes_[0].top += 2;
    boxes_[0].height -= 2;
  }
  pattern_.heights[at(s)] = static_cast<uint8_t>(box.height);
}

void NoteGrid::wheelPlus() {
  if (!pattern_.selectedStep) return;
  if (editMode_ == EditMode::Length)
    LengthenNote();
  else
    RaiseNote();
}

void NoteGrid::wheelMinus() {
  if (!pattern_.selectedStep) return;
  if (editMode_ == EditMode::Length)
    ShortenNote();
  else
    LowerNote();
}

void NoteGrid::readSlot(const patterns::BackingPattern& slot) {
  for (int i = 0; i < kSteps; ++i) resetStep(i);
  pattern_.wrapStart = 0;

  bool open = false;
  int first = 0;   // first step of the open note
  int length = 0;  // its length so far
  auto closeNote = [&] {
    pattern_.lengths[at(first)] = static_cast<uint8_t>(length);
    boxes_[at(first)].width = boxWidth(length);
    open = false;
  };

  for (int i = 0; i < kSteps; ++i) {
    const uint8_t v = slot.steps[at(i)];
    // Step 0 of a wrapping slot always opens a note: the tail, merged below.
    const bool wrapHold = i == 0 && slot.wrapsAround;
    if ((v >= 1 && v <= 127) || wrapHold) {
      if (open) closeNote();
      const int height = v / 2;
      pattern_.noteStart[at(i)] = true;
      pattern_.heights[at(i)] = static_cast<uint8_t>(height);
      NoteBox& box = boxes_[at(i)];
      box.visible = true;
      box.height = height;
      box.top = kBaseLine - height;
      open = true;
      first = i;
      length = 1;
    }
    if (open && v == patterns::kRest) closeNote();
    if (open && v == patterns::kHold && !wrapHold) ++length;
    pattern_.covered[at(i)] = open;
    boxes_[at(i)].selected = false;
  }
  if (open) closeNote();

  pattern_.wrapsAround = slot.wrapsAround;
  if (pattern_.covered[kSteps - 1] && pattern_.wrapsAround) {
    pattern_.wrapStart = first;
    pattern_.lengths[at(first)] =
        static_cast<uint8_t>(pattern_.lengths[at(first)] + pattern_.lengths[0]);
    pattern_.noteStart[0] = false;
    pattern_.lengths[0] = 1;
    boxes_[0].height = boxes_[at(first)].height;
    boxes_[0].top = boxes_[at(first)].top;
  }
  pattern_.selectedStep.reset();
}

StepValues NoteGrid::BuildStepValues() const {
  StepValues values{};
  for (int i = 0; i < kSteps; ++i) {
    const bool begins = pattern_.noteStart[at(i)] && !(i == 0 && pattern_.wrapsAround);
    if (!pattern_.covered[at(i)])
      values[at(i)] = patterns::kRest;
    else if (begins)
      values[at(i)] = static_cast<uint8_t>(2 * pattern_.heights[at(i)]);
    else
      values[at(i)] = patterns::kHold;
  }
  return values;
}

}  // namespace kov::gui
