#include "main_window/practice_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "gui_support/caption_room.h"
#include "gui_support/tool_window.h"
#include "song/tempo_table.h"

namespace kov::gui {
PracticePanel::PracticePanel(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("F_practice"));
  setWindowTitle(tr("練習"));
  makeToolWindow(this);

  keyStep_ = new QComboBox(this);
  keyStep_->setObjectName(QStringLiteral("L_keystep"));
  keyStep_->addItems(
      {tr("しない"), tr("4度上へ"), tr("半音上へ"), tr("全音上へ"), tr("ランダムなキーへ")});

  tempoStep_ = new QSpinBox(this);
  tempoStep_->setObjectName(QStringLiteral("Tx_tempostep"));
  tempoStep_->setRange(0, kMaxTempoStepRows);
  tempoStep_->setSpecialValueText(tr("上げない"));
  tempoStep_->setSuffix(tr(" 段"));

  topTempo_ = new QComboBox(this);
  topTempo_->setObjectName(QStringLiteral("L_tempotop"));
  for (int row = 0; row < song::kTempoRows; ++row) {
    topTempo_->addItem(QString::number(song::tempoOfRow(row)));
  }

  countIn_ = new QComboBox(this);
  countIn_->setObjectName(QStringLiteral("L_countin"));
  countIn_->addItems({tr("1小節"), tr("2小節")});

  loopBars_ = new QLabel(this);
  loopBars_->setObjectName(QStringLiteral("Lbl_loopbars"));
  loopTimes_ = new QSpinBox(this);
  loopTimes_->setObjectName(QStringLiteral("Tx_looptimes"));
  loopTimes_->setRange(0, kMaxLoopTimes);
  loopTimes_->setSpecialValueText(tr("止めるまで"));
  loopTimes_->setSuffix(tr(" 回"));

  loop_ = new QPushButton(tr("選んだ小節をループ(&L)"), this);
  loop_->setObjectName(QStringLiteral("Cmd_loop"));
  unloop_ = new QPushButton(tr("ループをやめる(&U)"), this);
  unloop_->setObjectName(QStringLiteral("Cmd_unloop"));
  auto* close = new QPushButton(tr("閉じる"), this);
  close->setObjectName(QStringLiteral("Cmd_practiceclose"));

  for (QPushButton* b : {loop_, unloop_, close}) giveRoom(b);

  auto* form = new QFormLayout;
  const auto row = [&](const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    giveRoom(label);
    form->addRow(label, field);
  };
  row(tr("コーラスごとにキーを(&K)"), keyStep_);
  row(tr("コーラスごとにテンポを(&T)"), tempoStep_);
  row(tr("テンポの上限(&M)"), topTempo_);
  row(tr("最初のカウント(&C)"), countIn_);
  row(tr("ループの小節"), loopBars_);
  row(tr("ループの回数(&N)"), loopTimes_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(loop_);
  buttons->addWidget(unloop_);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addLayout(bottom);

  const auto report = [this] {
    if (!showing_) Q_EMIT changed(read());
  };
  connect(keyStep_, &QComboBox::currentIndexChanged, this, report);
  connect(tempoStep_, &QSpinBox::valueChanged, this, report);
  connect(topTempo_, &QComboBox::currentIndexChanged, this, report);
  connect(countIn_, &QComboBox::currentIndexChanged, this, report);
  connect(loopTimes_, &QSpinBox::valueChanged, this, report);
  connect(loop_, &QPushButton::clicked, this, &PracticePanel::loopWanted);
  connect(unloop_, &QPushButton::clicked, this, &PracticePanel::unloopWanted);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  showLoop(-1, -1);
  // Laid out at once, so that every caption has its room before it shows.
  adjustSize();
  layout->activate();
}

void PracticePanel::show(const PracticeSettings& s) {
  showing_ = true;
  keyStep_->setCurrentIndex(static_cast<int>(s.keyStep));
  tempoStep_->setValue(s.tempoStepRows);
  topTempo_->setCurrentIndex(s.topTempoRow);
  countIn_->setCurrentIndex(s.countInBars - 1);
  loopTimes_->setValue(s.loopTimes);
  showing_ = false;
}

void PracticePanel::showLoop(int first, int last) {
  loopBars_->setText(first < 0 ? tr("なし") : tr("%1〜%2小節").arg(first + 1).arg(last + 1));
  hasLoop_ = first >= 0;
  unloop_->setEnabled(hasLoop_ && !locked_);
}

void PracticePanel::setLocked(bool locked) {
  locked_ = locked;
  for (QWidget* w : std::initializer_list<QWidget*>{keyStep_, tempoStep_, topTempo_, countIn_,
                                                    loopTimes_, loop_}) {
    w->setEnabled(!locked);
  }
  unloop_->setEnabled(!locked && hasLoop_);
}

PracticeSettings PracticePanel::read() const {
  PracticeSettings s;
  s.keyStep = static_cast<KeyStep>(std::max(0, keyStep_->currentIndex()));
  s.tempoStepRows = tempoStep_->value();
  s.topTempoRow = std::max(0, topTempo_->currentIndex());
  s.countInBars = countIn_->currentIndex() + 1;
  s.loopTimes = loopTimes_->value();
  return s;
}

}  // namespace kov::gui
