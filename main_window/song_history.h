#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "song/song.h"

class QUndoStack;

namespace kov::gui {

// Undo and redo of the song. Every operation that may change the song tells
// the history afterwards; the change since the last record becomes one step
// holding the song before and after it, so a step undoes exactly what the
// operation did, whatever mix of chart, markers and settings that was.
// Stepping back or forth hands the snapshot to the window, which shows it
// through its controls.
class SongHistory : public QObject {
  Q_OBJECT
 public:
  // Steps kept before the oldest are dropped. A step holds two songs of a
  // few kilobytes each.
  static constexpr int kLimit = 500;

  // Consecutive steps of one kind that join into a single step (typing a
  // title letter by letter).
  enum class Join { Never, Title };

  using Restore = std::function<void(const song::Song&)>;

  SongHistory(const song::Song& song, Restore restore, QObject* parent = nullptr);
  ~SongHistory() override;

  // Records the change since the last record as one step named `text`;
  // nothing when the song is as it was, while stepping, or inside a batch.
  void record(const QString& text, Join join = Join::Never);
  // Takes the song as it stands as the base of the next step without making
  // one (the start-up selections, the file name a save gives the song).
  void adopt();

  // Operations that change the song through several controls one after the
  // other (reading a file) become one step: the records inside are held
  // back and the batch records once when it ends. A batch without a name
  // only adopts the result.
  class Batch {
   public:
    Batch(SongHistory& history, QString text);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SongHistory& history_;
    QString text_;
  };

  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  int steps() const;

  // A performance locks the window: nothing is undone or redone then.
  void setLocked(bool locked);
  bool locked() const { return locked_; }

  QUndoStack& stack() const { return *stack_; }

 private:
  class Step;
  friend class Step;

  // Shows `snapshot` and takes the song as it then stands as the base.
  void step(const song::Song& snapshot);

  const song::Song& song_;
  Restore restore_;
  song::Song base_;
  QUndoStack* stack_ = nullptr;
  int batchDepth_ = 0;
  bool stepping_ = false;
  bool locked_ = false;
};

}  // namespace kov::gui
