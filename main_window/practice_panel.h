#pragma once

#include <QWidget>

#include "main_window/practice_settings.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kov::gui {

// The practice window "練習", beside the main window: how the key moves
// after each chorus, the tempo step and its top, the count-in, the loop and
// its passes, and the buttons that loop the chosen bars or let the loop go.
// Every control is reached with Tab and has its own Alt key. It shows the
// settings it is given and reports each change; it keeps nothing itself.
class PracticePanel : public QWidget {
  Q_OBJECT
 public:
  explicit PracticePanel(QWidget* parent);

  void show(const PracticeSettings& settings);
  // The bars of the loop, 0-based, or -1 for none.
  void showLoop(int first, int last);
  // While a performance plays the settings wait for the next one.
  void setLocked(bool locked);

  QComboBox* keyStepList() const { return keyStep_; }
  QSpinBox* tempoStepBox() const { return tempoStep_; }
  QComboBox* topTempoList() const { return topTempo_; }
  QComboBox* countInList() const { return countIn_; }
  QSpinBox* loopTimesBox() const { return loopTimes_; }
  QPushButton* loopButton() const { return loop_; }
  QPushButton* unloopButton() const { return unloop_; }

 Q_SIGNALS:
  void changed(const PracticeSettings& settings);
  void loopWanted();
  void unloopWanted();

 private:
  PracticeSettings read() const;

  QComboBox* keyStep_ = nullptr;
  QSpinBox* tempoStep_ = nullptr;
  QComboBox* topTempo_ = nullptr;
  QComboBox* countIn_ = nullptr;
  QLabel* loopBars_ = nullptr;
  QSpinBox* loopTimes_ = nullptr;
  QPushButton* loop_ = nullptr;
  QPushButton* unloop_ = nullptr;
  bool showing_ = false;
  bool hasLoop_ = false;
  bool locked_ = false;
};

}  // namespace kov::gui
