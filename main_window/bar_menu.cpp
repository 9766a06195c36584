#include "main_window/bar_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "main_window/fonts.h"

namespace kov::gui {

BarMenu::BarMenu(QWidget* form) : QObject(form) {
  menu_ = new QMenu(QStringLiteral("小節編集"), form);
  menu_->setObjectName(QStringLiteral("mnsho"));
  menu_->setFont(gothicFont(9));

  auto add = [this](QMenu* into, Entry entry, const char* name, const char* caption) {
    QAction* action = into->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this, [this, entry] { Q_EMIT chosen(entry); });
    actions_[entry] = action;
  };
  auto submenu = [this](const char* name, const char* caption) {
    QMenu* sub = menu_->addMenu(QString::fromUtf8(caption));
    sub->setObjectName(QString::fromUtf8(name));
    sub->menuAction()->setObjectName(QString::fromUtf8(name));
    sub->setFont(menu_->font());
    return sub;
  };

  add(menu_, EndAt, "mnlastp", "END位置指定");
  add(menu_, PlayFrom, "mnfromp", "演奏開始位置");
  add(menu_, PlayTo, "mntop", "演奏終了位置");
  QMenu* intro = submenu("mnintrop", "イントロ");
  add(intro, IntroThrough, "mnintropkoko", "ここまで");
  add(intro, IntroClear, "mnintropdel", "解除");
  QMenu* ending = submenu("mnendip", "エンディング");
  add(ending, EndingFrom, "mnendipkoko", "ここから");
  add(ending, EndingClear, "mnendipdel", "解除");
  menu_->addSeparator()->setObjectName(QStringLiteral("mnline1"));
  add(menu_, Delete, "mndel", "削除(4小節)");
  add(menu_, Insert, "mnins", "挿入(4小節)");
  add(menu_, Copy, "mncp", "コピー(4小節)");
  add(menu_, Paste, "mnpst", "貼り付け(4小節)");
  // Nothing was copied yet.
  actions_[Paste]->setEnabled(false);
}

void BarMenu::enablePaste() {
  actions_[Paste]->setEnabled(true);
}

void BarMenu::popUp(const QPoint& globalPos) {
  menu_->popup(globalPos);
}

}  // namespace kov::gui
