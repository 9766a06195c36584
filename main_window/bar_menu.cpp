#include "main_window/bar_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include "gui_support/fonts.h"

namespace kov::gui {

BarMenu::BarMenu(QWidget* form) : QObject(form) {
  menu_ = new QMenu(QCoreApplication::translate("BarMenu", "小節編集"), form);
  menu_->setObjectName(QStringLiteral("mnsho"));
  menu_->setFont(gothicFont(9));

  auto add = [this](QMenu* into, Entry entry, const char* name, const QString& caption) {
    QAction* action = into->addAction(caption);
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this, [this, entry] { Q_EMIT chosen(entry); });
    actions_[entry] = action;
  };
  auto submenu = [this](const char* name, const QString& caption) {
    QMenu* sub = menu_->addMenu(caption);
    sub->setObjectName(QString::fromUtf8(name));
    sub->menuAction()->setObjectName(QString::fromUtf8(name));
    sub->setFont(menu_->font());
    return sub;
  };

  add(menu_, EndAt, "mnlastp", QCoreApplication::translate("BarMenu", "END位置指定"));
  add(menu_, PlayFrom, "mnfromp", QCoreApplication::translate("BarMenu", "演奏開始位置"));
  add(menu_, PlayTo, "mntop", QCoreApplication::translate("BarMenu", "演奏終了位置"));
  QMenu* intro = submenu("mnintrop", QCoreApplication::translate("BarMenu", "イントロ"));
  add(intro, IntroThrough, "mnintropkoko", QCoreApplication::translate("BarMenu", "ここまで"));
  add(intro, IntroClear, "mnintropdel", QCoreApplication::translate("BarMenu", "解除"));
  QMenu* ending = submenu("mnendip", QCoreApplication::translate("BarMenu", "エンディング"));
  add(ending, EndingFrom, "mnendipkoko", QCoreApplication::translate("BarMenu", "ここから"));
  add(ending, EndingClear, "mnendipdel", QCoreApplication::translate("BarMenu", "解除"));
  menu_->addSeparator()->setObjectName(QStringLiteral("mnline1"));
  add(menu_, Delete, "mndel", QCoreApplication::translate("BarMenu", "削除(4小節)"));
  add(menu_, Insert, "mnins", QCoreApplication::translate("BarMenu", "挿入(4小節)"));
  add(menu_, Copy, "mncp", QCoreApplication::translate("BarMenu", "コピー(4小節)"));
  add(menu_, Paste, "mnpst", QCoreApplication::translate("BarMenu", "貼り付け(4小節)"));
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
