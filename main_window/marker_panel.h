#pragma once

#include <QObject>
#include <array>

#include "song/song.h"

class QWidget;

namespace kov::gui {

class ClickLabel;

// The marker panel at the upper right: END, intro and ending bars, the play
// range, the count mode and the number of choruses, each in a bordered
// label that shows its value. The labels are stepped by releasing a mouse
// button on them; the window binds the releases to the song's operations.
class MarkerPanel : public QObject {
  Q_OBJECT
 public:
  enum Value { EndBar, IntroBars, EndingBars, PlayFrom, PlayTo, Choruses, kValues };

  explicit MarkerPanel(QWidget* form);

  // Rewrites the six value labels and the count mode label from the song.
  void showMarkers(const song::SongSettings& settings);
  void showCountMode(int countMode);

 Q_SIGNALS:
  void valueReleased(Value value, Qt::MouseButton button);
  void countModeReleased(Qt::MouseButton button);

 private:
  std::array<ClickLabel*, kValues> values_{};
  ClickLabel* countMode_ = nullptr;
};

}  // namespace kov::gui
