#pragma once

#include <QObject>
#include <QString>

#include "main_window/practice_settings.h"
#include "platform/clock.h"

class QLabel;
class QWidget;

namespace kov::gui {

class CellCursor;
class ChartView;
class PracticeBars;
class PracticePanel;

// The window's practice: its settings (kept between runs), the loop of
// chosen bars, the practice window and the note on the chord band that says
// what is on. A performance takes its options from here as it starts.
class Practice : public QObject {
  Q_OBJECT
 public:
  Practice(QWidget& form, ChartView& chart, CellCursor& cursor, platform::Clock& clock);

  const PracticeSettings& settings() const { return settings_; }
  void setSettings(const PracticeSettings& settings);
  // The options of the performance that starts now.
  playback::PerformanceOptions options() const;

  // Loops the chosen bars, or the bar of the selected cell when none are.
  void loopChosenBars();
  void clearLoop();
  void openPanel();
  // While a performance plays.
  void setLocked(bool locked);
  // The chorus now playing sounds `semitones` above the song's key, named
  // as `keyName` ("" for an absolute song).
  void showPlayedKey(int semitones, const QString& keyName);
  void pageShown();
  // Live play sounds `db` below the synthesizer's own level (0: not lowered).
  void showLowered(double db);

  PracticePanel& panel() const { return *panel_; }
  PracticeBars& bars() const { return *bars_; }
  QLabel* note() const { return note_; }

 private:
  void showNote();

  QWidget& form_;
  CellCursor& cursor_;
  platform::Clock& clock_;
  PracticeSettings settings_;
  PracticePanel* panel_ = nullptr;
  PracticeBars* bars_ = nullptr;
  QLabel* note_ = nullptr;
  int playedKey_ = 0;
  QString playedKeyName_;
  QString lowered_;
};

}  // namespace kov::gui
