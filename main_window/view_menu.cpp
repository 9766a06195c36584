#include "main_window/view_menu.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <algorithm>

#include "gui_support/fonts.h"
#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/recent_songs.h"

namespace kov::gui {
namespace {

using harmony::InstrumentView;

constexpr int kNoteWidth = 120;

constexpr std::array<InstrumentView, ViewMenu::kViews> kOrder = {
    InstrumentView::Concert, InstrumentView::Bb, InstrumentView::Eb, InstrumentView::F};

QString entryCaption(InstrumentView view) {
  switch (view) {
    case InstrumentView::Bb:
      return ViewMenu::tr("B♭管の表記");
    case InstrumentView::Eb:
      return ViewMenu::tr("E♭管の表記");
    case InstrumentView::F:
      return ViewMenu::tr("F管の表記");
    case InstrumentView::Concert:
      break;
  }
  return ViewMenu::tr("実音 (C) の表記");
}

}  // namespace

ViewMenu::ViewMenu(QWidget& form, ChartView& chart) : QObject(&form), chart_(chart) {
  menu_ = new QMenu(&form);
  menu_->setObjectName(QStringLiteral("mnview"));
  menu_->setTitle(tr("移調表示"));
  auto* group = new QActionGroup(menu_);
  for (size_t i = 0; i < kOrder.size(); ++i) {
    const InstrumentView view = kOrder[i];
    QAction* action = menu_->addAction(entryCaption(view));
    action->setObjectName(QStringLiteral("mnview_%1")
                              .arg(QString::fromUtf8(harmony::instrumentViewName(view).data())));
    action->setCheckable(true);
    action->setChecked(view == view_);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, view] { choose(view); });
    actions_[i] = action;
  }
  // Moving the song itself, up or down by up to a tritone.
  menu_->addSeparator();
  QMenu* transpose = menu_->addMenu(tr("曲を移調"));
  transpose->setObjectName(QStringLiteral("mntranspose"));
  for (int n : {6, 5, 4, 3, 2, 1, -1, -2, -3, -4, -5, -6}) {
    QAction* action =
        transpose->addAction(n > 0 ? tr("半音 %1 上げる").arg(n) : tr("半音 %1 下げる").arg(-n));
    action->setObjectName(QStringLiteral("mntranspose_%1").arg(n));
    connect(action, &QAction::triggered, this, [this, n] { Q_EMIT transposeWanted(n); });
  }

  // On the band's left end, where the centred chord names leave room; the
  // mouse goes through to the strip below it.
  note_ = new QLabel(&form);
  note_->setObjectName(QStringLiteral("Lbl_view"));
  note_->setGeometry(12, 210, kNoteWidth, 14);
  note_->setFont(gothicFont(9));
  note_->setAttribute(Qt::WA_TransparentForMouseEvents);
  note_->hide();

  std::vector<QWidget*> targets{form.findChild<QWidget*>(QStringLiteral("Shape1"))};
  for (int k = 0; k < ChartView::kStripRows; ++k) targets.push_back(chart_.strip(k));
  for (QWidget* target : targets) {
    if (target == nullptr) continue;
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(target, &QWidget::customContextMenuRequested, this,
            [this, target](const QPoint& at) { popUp(target, at); });
  }
}

void ViewMenu::popUp(QWidget* from, const QPoint& at) {
  // The strip is the performance's while it plays; the view changes between songs.
  if (!chart_.cell(0)->isEnabled()) return;
  menu_->popup(from->mapToGlobal(at));
}

void ViewMenu::choose(InstrumentView view) {
  for (size_t i = 0; i < kOrder.size(); ++i) actions_[i]->setChecked(kOrder[i] == view);
  if (view == view_) return;
  view_ = view;
  rememberView(view);
  note_->setText(entryCaption(view));
  // As wide as its words in the language on show, never narrower than laid out.
  note_->resize(
      std::max(kNoteWidth, QFontMetrics(note_->font()).horizontalAdvance(note_->text()) + 2),
      note_->height());
  note_->setVisible(view != InstrumentView::Concert);
  note_->raise();
  Q_EMIT changed();
}

}  // namespace kov::gui
