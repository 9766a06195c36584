#include "main_window/control_lock.h"

#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>

#include "main_window/window_keys.h"

namespace kov::gui {
namespace {

using Change = ControlLock::Change;

// What a performance does to each control, in the order both faces walk
// them. `count` names a control array (name_0 .., name_{count-1}).
struct Row {
  const char* name;
  int count;
  Change change;
};

constexpr std::array kRows = {
    Row{"Cmd_clr", 0, Change::Hide},
    Row{"Cmd_read", 0, Change::Hide},
    Row{"Cmd_save", 0, Change::Hide},
    Row{"Cmd_make", 0, Change::Disable},
    Row{"Cmd_end", 0, Change::Hide},
    Row{"Cmd_pause", 0, Change::Enable},
    Row{"Ch_pos", 0, Change::Hide},
    Row{"Lbl_p1", 3, Change::Disable},
    Row{"Lbl_last", 0, Change::Disable},
    Row{"Lbl_intro", 0, Change::Disable},
    Row{"Lbl_endi", 0, Change::Disable},
    Row{"Lbl_from", 0, Change::Disable},
    Row{"Lbl_to", 0, Change::Disable},
    Row{"Lbl_cho", 0, Change::Disable},
    Row{"Lbl_sho", 6, Change::Disable},
    Row{"Lbl_stick", 0, Change::Disable},
    Row{"Lbl_soutai", 0, Change::Hide},
    Row{"Lbl_hanon", 0, Change::Hide},
    Row{"Lbl_fnl", 0, Change::Hide},
    Row{"Lbl_fn", 0, Change::Hide},
    Row{"LL_fn", 0, Change::Hide},
    Row{"L_key", 0, Change::Hide},
    Row{"L_pos", 0, Change::Hide},
    Row{"L_3d", 0, Change::Hide},
    Row{"L_5d", 0, Change::Hide},
    Row{"L_7d", 0, Change::Hide},
    Row{"L_9d", 0, Change::Hide},
    Row{"L_11d", 0, Change::Hide},
    Row{"L_13d", 0, Change::Hide},
    Row{"L_base", 0, Change::Hide},
    Row{"L_speed", 0, Change::Hide},
    Row{"L_gakki", 0, Change::Hide},
    Row{"LL_key", 0, Change::Hide},
    Row{"LL_pos", 0, Change::Hide},
    Row{"LL_3d", 0, Change::Hide},
    Row{"LL_5d", 0, Change::Hide},
    Row{"LL_7d", 0, Change::Hide},
    Row{"LL_9d", 0, Change::Hide},
    Row{"LL_11d", 0, Change::Hide},
    Row{"LL_13d", 0, Change::Hide},
    Row{"LL_base", 0, Change::Hide},
    Row{"LL_speed", 0, Change::Hide},
    Row{"LL_gakki", 0, Change::Hide},
    Row{"L_rhythm", 0, Change::Disable},
    Row{"Lbl_codetable", 96, Change::Disable},
};

constexpr int kStripRows = 5;

QWidget* child(QWidget& form, const QString& name) {
  QWidget* widget = form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
  Q_ASSERT_X(widget, "ControlLock", qPrintable(name));
  return widget;
}

}  // namespace

ControlLock::ControlLock(QWidget& form)
    : form_(&form), start_(child(form, QStringLiteral("Cmd_start"))) {
  for (const Row& row : kRows) {
    const QString name = QString::fromUtf8(row.name);
    const Change change = row.change;
    if (row.count == 0) {
      controls_.push_back({child(form, name), change});
      continue;
    }
    for (int i = 0; i < row.count; ++i) {
      controls_.push_back({child(form, QStringLiteral("%1_%2").arg(name).arg(i)), change});
    }
  }
  for (int k = 0; k < kStripRows; ++k) {
    strip_.push_back(child(form, QStringLiteral("L_cdname_%1").arg(k)));
  }
}

void ControlLock::lock() {
  focusBeforeLock_ = form_->focusWidget();
  // The keys go to the chart before anything hides: a hidden list would
  // pass the focus along the tab chain into the title box, where Space and
  // P are typed text and stop and pause are out of reach. Only the start
  // button keeps it, since it stays as it is.
  if (focusBeforeLock_ != start_) form_->setFocus(Qt::OtherFocusReason);
  for (const Control& c : controls_) {
    switch (c.change) {
      case Change::Hide:
        c.widget->hide();
        break;
      case Change::Disable:
        c.widget->setEnabled(false);
        break;
      case Change::Enable:
        c.widget->setEnabled(true);
        break;
    }
  }
  for (int k = 0; k < kStripRows; ++k) {
    QWidget* label = strip_[static_cast<size_t>(k)];
    if (auto* text = qobject_cast<QLabel*>(label)) text->clear();
    label->move(label->x(), stripTop(k));
    label->show();
  }
}

void ControlLock::unlock() {
  for (const Control& c : controls_) {
    switch (c.change) {
      case Change::Hide:
        c.widget->show();
        break;
      case Change::Disable:
        c.widget->setEnabled(true);
        break;
      case Change::Enable:
        c.widget->setEnabled(false);
        break;
    }
  }
  for (int k = 0; k < kStripRows; ++k) {
    QWidget* label = strip_[static_cast<size_t>(k)];
    label->move(label->x(), kIdleTop);
    label->setVisible(k == 0);
  }
  // Greying the pause button may have passed the focus along the tab chain,
  // perhaps into the title box with its text selected. Moving the focus out
  // of it also clears that selection. A control that can no longer take the
  // focus, or a text box, hands it to the chart.
  QWidget* back = focusBeforeLock_;
  if (back == nullptr || !back->isVisible() || !back->isEnabled() ||
      (back != form_ && back->focusPolicy() == Qt::NoFocus) || WindowKeys::isTextField(back)) {
    back = form_;
  }
  back->setFocus(Qt::OtherFocusReason);
  focusBeforeLock_ = nullptr;
}

}  // namespace kov::gui
