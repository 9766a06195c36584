#include "main_window/transport_panel.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include "gui_support/fonts.h"
#include "main_window/controls.h"

namespace kov::gui {

TransportPanel::TransportPanel(QWidget* form) : QObject(form) {
  make_ = place<QPushButton>(form, "Cmd_make", QRect(864, 8, 97, 33));
  make_->setText(QCoreApplication::translate("TransportPanel", "パターン作成"));
  make_->setFont(gothicFont(9));

  // The start sign is drawn as a vertical-writing face lays it on a line:
  // turned a quarter, so "▼" points right while idle.
  start_ = place<SidewaysButton>(form, "Cmd_start", QRect(696, 152, 209, 33));
  start_->setText(QStringLiteral("▼"));
  start_->setFont(gothicFont(12));

  pause_ = place<PauseButton>(form, "Cmd_pause", QRect(912, 152, 49, 33));
  pause_->setText(QStringLiteral("∥"));
  pause_->setFont(gothicFont(12));
  pause_->setEnabled(false);
  // Stays pressed in while the performance is paused; the window sets it.
  pause_->setCheckable(true);

  chorus_ = placeLabel(form, QStringLiteral("Lbl_chocnt"), QStringLiteral("0"),
                       QRect(848, 216, 113, 41), Border::Single, Qt::AlignLeft | Qt::AlignVCenter);
  chorus_->setAutoFillBackground(false);
  chorus_->setFont(gothicFont(27.75, true));
}

}  // namespace kov::gui
