#include "main_window/practice.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "gui_support/fonts.h"
#include "main_window/cell_cursor.h"
#include "main_window/chart_view.h"
#include "main_window/practice_bars.h"
#include "main_window/practice_panel.h"
#include "song/tempo_table.h"

namespace kov::gui {

Practice::Practice(QWidget& form, ChartView& chart, CellCursor& cursor, platform::Clock& clock)
    : QObject(&form),
      form_(form),
      cursor_(cursor),
      clock_(clock),
      settings_(loadPracticeSettings()),
      panel_(new PracticePanel(&form)),
      bars_(new PracticeBars(form, chart, cursor)) {
  // At the band's right end, beside the centred chord names, in as many
  // lines as it takes; the mouse goes through to the band.
  note_ = new QLabel(&form);
  note_->setObjectName(QStringLiteral("Lbl_practice"));
  note_->setGeometry(490, 210, 196, 46);
  note_->setFont(gothicFont(8));
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  note_->setAttribute(Qt::WA_TransparentForMouseEvents);
  note_->hide();

  panel_->show(settings_);
  connect(panel_, &PracticePanel::changed, this, &Practice::setSettings);
  connect(panel_, &PracticePanel::loopWanted, this, &Practice::loopChosenBars);
  connect(panel_, &PracticePanel::unloopWanted, this, &Practice::clearLoop);
  connect(bars_, &PracticeBars::loopChanged, this, [this] {
    panel_->showLoop(bars_->loopFirst(), bars_->loopLast());
    showNote();
  });
  showNote();
}

void Practice::setSettings(const PracticeSettings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  storePracticeSettings(settings_);
  panel_->show(settings_);
  showNote();
}

playback::PerformanceOptions Practice::options() const {
  return performanceOptions(settings_, bars_->loopFirst(), bars_->loopLast(), clock_.nowMs());
}

void Practice::loopChosenBars() {
  if (bars_->hasSelection()) {
    bars_->setLoop(bars_->selectedFirst(), bars_->selectedLast());
  } else if (cursor_.cell() >= 0) {
    const int bar = cursor_.cell() / song::kBeatsPerBar;
    bars_->setLoop(bar, bar);
  }
}

void Practice::clearLoop() {
  bars_->clearLoop();
}

void Practice::openPanel() {
  if (!panel_->isVisible()) {
    // Beside the main window, where it covers none of it.
    const QRect frame = form_.frameGeometry();
    panel_->adjustSize();
    panel_->move(frame.right() + 8, frame.top());
  }
  panel_->QWidget::show();
  panel_->raise();
  panel_->activateWindow();
}

void Practice::setLocked(bool locked) {
  panel_->setLocked(locked);
}

void Practice::showPlayedKey(int semitones, const QString& keyName) {
  playedKey_ = semitones;
  playedKeyName_ = keyName;
  showNote();
}

void Practice::pageShown() {
  bars_->pageShown();
}

void Practice::showLowered(double db) {
  // Under a tenth of a dB is no change to tell.
  lowered_ = db >= 0.05 ? tr("演奏の音量を %1 dB 下げました").arg(db, 0, 'f', 1) : QString();
  showNote();
}

void Practice::showNote() {
  QStringList parts;
  switch (settings_.keyStep) {
    case KeyStep::kFourthUp:
      parts << tr("キー 4度上へ");
      break;
    case KeyStep::kHalfStepUp:
      parts << tr("キー 半音上へ");
      break;
    case KeyStep::kWholeStepUp:
      parts << tr("キー 全音上へ");
      break;
    case KeyStep::kRandom:
      parts << tr("キー ランダム");
      break;
    case KeyStep::kNone:
      break;
  }
  if (playedKey_ != 0) {
    parts << (playedKeyName_.isEmpty() ? tr("いま +%1半音").arg(playedKey_)
                                       : tr("いま %1").arg(playedKeyName_));
  }
  if (settings_.tempoStepRows > 0) {
    parts << tr("テンポ +%1段(%2まで)")
                 .arg(settings_.tempoStepRows)
                 .arg(song::tempoOfRow(settings_.topTempoRow));
  }
  if (settings_.countInBars != 1) parts << tr("カウント %1小節").arg(settings_.countInBars);
  if (bars_->hasLoop()) {
    const QString bars = tr("ループ %1〜%2").arg(bars_->loopFirst() + 1).arg(bars_->loopLast() + 1);
    parts << (settings_.loopTimes > 0 ? tr("%1 × %2").arg(bars).arg(settings_.loopTimes) : bars);
  }
  QStringList lines;
  if (!parts.isEmpty()) lines << tr("練習: %1").arg(parts.join(tr("・")));
  if (!lowered_.isEmpty()) lines << lowered_;
  note_->setText(lines.join(QLatin1Char('\n')));
  note_->setVisible(!lines.isEmpty());
  note_->raise();
}

}  // namespace kov::gui
