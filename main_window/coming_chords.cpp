#include "main_window/coming_chords.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui_support/fonts.h"
#include "gui_support/tool_window.h"

namespace kov::gui {
namespace {

QLabel* bigLabel(QWidget* parent, const char* name, const QColor& colour) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setAlignment(Qt::AlignCenter);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
  return label;
}

void sizeFont(QLabel* label, int pixels) {
  QFont font = gothicFont(9, true);
  font.setPixelSize(std::max(8, pixels));
  label->setFont(font);
}

}  // namespace

ComingChordsWindow::ComingChordsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("F_coming"));
  setWindowTitle(tr("次のコード"));
  makeToolWindow(this);
  // Light on dark, for a stand across the room.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(16, 16, 16));
  setPalette(p);
  now_ = bigLabel(this, "Lbl_comingnow", QColor(255, 255, 160));
  next_ = bigLabel(this, "Lbl_comingnext", QColor(170, 210, 255));
  info_ = bigLabel(this, "Lbl_cominginfo", QColor(200, 200, 200));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(now_, 5);
  layout->addWidget(next_, 3);
  layout->addWidget(info_, 1);
  resize(640, 400);
  showComing({}, false);
}

void ComingChordsWindow::showComing(const playback::ComingChords& c, bool playing) {
  if (!playing) {
    now_->setText(QStringLiteral("—"));
    next_->clear();
    info_->setText(tr("演奏していません"));
    return;
  }
  now_->setText(c.now.empty() ? (c.bar == 0 ? tr("カウント") : QStringLiteral("—"))
                              : QString::fromStdString(c.now));
  if (c.next.empty()) {
    next_->clear();
  } else {
    next_->setText(tr("次 %1  (%2拍後)").arg(QString::fromStdString(c.next)).arg(c.beatsToNext));
  }
  info_->setText(c.bar == 0 ? tr("コーラス %1").arg(c.chorus)
                            : tr("%1小節目  コーラス %2").arg(c.bar).arg(c.chorus));
}

void ComingChordsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The type grows with the window, whatever its shape.
  const int h = height(), w = width();
  sizeFont(now_, std::min(h * 36 / 100, w / 5));
  sizeFont(next_, std::min(h * 16 / 100, w / 12));
  sizeFont(info_, std::min(h * 7 / 100, w / 24));
}

}  // namespace kov::gui
