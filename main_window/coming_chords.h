#pragma once

#include <QWidget>

#include "playback/transport.h"

class QLabel;

namespace kov::gui {

// The coming chords in type a player reads from across the room: the chord
// sounding now, the next one with the beats until it, and the bar and the
// chorus. It follows a performance tick by tick and can be made as large as
// the screen; the window's own strip stays as it is.
class ComingChordsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ComingChordsWindow(QWidget* parent);

  // What the transport now plays; `playing` false shows the idle face.
  void showComing(const playback::ComingChords& coming, bool playing);

  QLabel* nowLabel() const { return now_; }
  QLabel* nextLabel() const { return next_; }
  QLabel* infoLabel() const { return info_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* now_ = nullptr;
  QLabel* next_ = nullptr;
  QLabel* info_ = nullptr;
};

}  // namespace kov::gui
