#include "main_window/song_history.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <utility>

namespace kov::gui {

// One step: the song before and after an operation.
class SongHistory::Step final : public QUndoCommand {
 public:
  Step(SongHistory& history, const QString& text, Join join, song::Song before, song::Song after)
      : QUndoCommand(text),
        history_(history),
        join_(join),
        before_(std::move(before)),
        after_(std::move(after)) {}

  void undo() override { history_.step(shown(before_)); }
  void redo() override {
    // The first redo is the push: the operation itself has made the change.
    if (pushed_) history_.step(shown(after_));
    pushed_ = true;
  }
  int id() const override { return join_ == Join::Title ? 1 : -1; }
  bool mergeWith(const QUndoCommand* other) override {
    after_ = static_cast<const Step*>(other)->after_;
    // Typing a title and taking it back again leaves nothing to undo.
    setObsolete(after_ == before_);
    return true;
  }

 private:
  // The file name belongs to the step only when the step changed it (a
  // read); otherwise the song keeps the name it has now, which a save may
  // have given it after the step was made.
  song::Song shown(const song::Song& snapshot) const {
    song::Song s = snapshot;
    if (before_.filePath == after_.filePath) s.filePath = history_.song_.filePath;
    return s;
  }

  SongHistory& history_;
  Join join_;
  song::Song before_;
  song::Song after_;
  bool pushed_ = false;
};

SongHistory::SongHistory(const song::Song& song, Restore restore, QObject* parent)
    : QObject(parent),
      song_(song),
      restore_(std::move(restore)),
      base_(song),
      stack_(new QUndoStack(this)) {
  stack_->setUndoLimit(kLimit);
}

SongHistory::~SongHistory() = default;

void SongHistory::record(const QString& text, Join join) {
  if (stepping_ || batchDepth_ > 0 || song_ == base_) return;
  song::Song before = std::exchange(base_, song_);
  stack_->push(new Step(*this, text, join, std::move(before), song_));
}

void SongHistory::adopt() {
  if (stepping_ || batchDepth_ > 0) return;
  base_ = song_;
}

SongHistory::Batch::Batch(SongHistory& history, QString text)
    : history_(history), text_(std::move(text)) {
  ++history_.batchDepth_;
}

SongHistory::Batch::~Batch() {
  --history_.batchDepth_;
  if (text_.isEmpty()) {
    history_.adopt();
  } else {
    history_.record(text_);
  }
}

void SongHistory::undo() {
  if (!locked_ && batchDepth_ == 0) stack_->undo();
}

void SongHistory::redo() {
  if (!locked_ && batchDepth_ == 0) stack_->redo();
}

bool SongHistory::canUndo() const {
  return !locked_ && stack_->canUndo();
}

bool SongHistory::canRedo() const {
  return !locked_ && stack_->canRedo();
}

int SongHistory::steps() const {
  return stack_->count();
}

void SongHistory::setLocked(bool locked) {
  locked_ = locked;
}

void SongHistory::step(const song::Song& snapshot) {
  stepping_ = true;
  restore_(snapshot);
  stepping_ = false;
  // What the controls made of the snapshot is the base of the next step.
  base_ = song_;
}

}  // namespace kov::gui
