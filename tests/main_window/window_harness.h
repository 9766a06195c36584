#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/player_link.h"
#include "patterns/pattern_bank.h"
#include "scripted_prompter.h"

namespace kov::test {

// A player that only records what the window asks of it.
class LoggingPlayer final : public gui::PlayerLink {
 public:
  explicit LoggingPlayer(std::vector<std::string>& log) : log_(log) {}
  void setProgram(int program) override { programs.push_back(program); }
  void stopForQuit() override { log_.push_back("stopForQuit"); }
  std::vector<int> programs;

 private:
  std::vector<std::string>& log_;
};

// One main window in a temporary working folder, with scripted dialogs and
// hooks that log the end of the program instead of ending it.
class WindowHarness {
 public:
  // `bankFile`: the rhythmp copied into the folder, or "" for none.
  // `playerLink`: the window's player hooks; a logging one by default.
  explicit WindowHarness(const std::string& bankFile = KOV_TEST_DATA_DIR "/main_window/rhythmp",
                         gui::PlayerLink* playerLink = nullptr) {
    EXPECT_TRUE(folder.isValid());
    if (!bankFile.empty()) {
      EXPECT_TRUE(QFile::copy(QString::fromStdString(bankFile), inFolder("rhythmp")));
    }
    gui::MainWindowServices services;
    services.prompter = &prompter;
    services.bank = &bank;
    services.patternFilePath = inFolder("rhythmp").toStdString();
    services.player = playerLink ? playerLink : &player;
    services.closePort = [this] {
      log.push_back("closePort");
      if (onClosePort) onClosePort();
    };
    services.endProcess = [this] { log.push_back("endProcess"); };
    window = std::make_unique<gui::FMain>(std::move(services));
    window->startUp();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QString inFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }
  std::string pathInFolder(const char* name) const {
    return inFolder(QString::fromUtf8(name)).toStdString();
  }

  template <typename W>
  W* find(const QString& name) const {
    W* widget = window->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
    return widget;
  }
  gui::ClickLabel* label(const QString& name) const { return find<gui::ClickLabel>(name); }
  gui::SelectorList* list(const QString& name) const { return find<gui::SelectorList>(name); }
  gui::ClickLabel* cell(int i) const { return label(QStringLiteral("Lbl_codetable_%1").arg(i)); }

  std::string text(const QString& labelName) const {
    return label(labelName)->text().toStdString();
  }
  std::string bigLabel() const { return text(QStringLiteral("L_cdname_0")); }
  std::string cellText(int i) const { return cell(i)->text().toStdString(); }

  // A left click on a row of a list box, as the user makes it.
  void choose(const QString& listName, int row) const {
    gui::SelectorList* l = list(listName);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, l->count());
    l->scrollToItem(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
  }
  // A press and release of `button` on a control.
  void release(const QString& name, Qt::MouseButton button = Qt::LeftButton) const {
    QTest::mouseClick(find<QWidget>(name), button);
  }
  void clickCell(int i, Qt::MouseButton button = Qt::LeftButton) const {
    QTest::mouseClick(cell(i), button);
  }
  // Types text into a control key by key (any characters, not only ASCII).
  void type(const QString& name, const QString& text) const {
    QWidget* widget = find<QWidget>(name);
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
  }
  void press(const QString& buttonName) const {
    QTest::mouseClick(find<QAbstractButton>(buttonName), Qt::LeftButton);
  }

  QTemporaryDir folder;
  ScriptedPrompter prompter;
  patterns::PatternBank bank;
  std::vector<std::string> log;
  std::function<void()> onClosePort;
  LoggingPlayer player{log};
  std::unique_ptr<gui::FMain> window;
};

}  // namespace kov::test
