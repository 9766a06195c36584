#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window/chart_view.h"
#include "main_window/controls.h"
#include "main_window/f_main.h"
#include "main_window/performance.h"
#include "patterns/pattern_bank.h"
#include "recording_port.h"
#include "scripted_prompter.h"
#include "virtual_clock.h"

namespace kov::test {

// With KOV_PICTURE_DIR set, pictures of the window are also written there to
// be looked at.
inline void keepPicture(const QImage& image, const char* name) {
  const QString folder = qEnvironmentVariable("KOV_PICTURE_DIR");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromUtf8(name))));
  }
}

// One main window in a temporary working folder, with scripted dialogs, a
// recording port, a virtual clock and hooks that log the end of the program
// instead of ending it.
class WindowHarness {
 public:
  // `bankFile`: the rhythmp copied into the folder, or "" for none.
  // `performanceClock`: the clock performances run on instead of the virtual
  // one. `reopenSound`: the window started without sound and opens it again
  // through this. `level`: the built-in synthesizer's level services.
  explicit WindowHarness(const std::string& bankFile = KOV_TEST_DATA_DIR "/main_window/rhythmp",
                         platform::Clock* performanceClock = nullptr,
                         std::function<std::string()> reopenSound = {},
                         gui::LiveLevelServices level = {}) {
    EXPECT_TRUE(folder.isValid());
    if (!bankFile.empty()) {
      EXPECT_TRUE(QFile::copy(QString::fromStdString(bankFile), inFolder("rhythmp")));
    }
    gui::MainWindowServices services;
    services.prompter = &prompter;
    services.bank = &bank;
    services.patternFilePath = inFolder("rhythmp").toStdString();
    services.port = &port;
    services.clock = performanceClock ? performanceClock : &clock;
    services.closePort = [this] {
      log.push_back("closePort");
      if (onClosePort) onClosePort();
    };
    services.endProcess = [this] { log.push_back("endProcess"); };
    services.reopenSound = std::move(reopenSound);
    services.level = std::move(level);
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

  // The chart cell `cell` (0..287) holds `chord`; the page shown is redrawn.
  void put(int cell, const harmony::ChordCell& chord) {
    window->song().chart.cells[static_cast<size_t>(cell)] = chord;
    window->ShowPage(window->currentPage());
  }
  // The bank slot of the pattern the song plays.
  patterns::BackingPattern& pattern() {
    return bank.slots[static_cast<size_t>(window->song().settings.pattern)];
  }

  const playback::Transport& transport() const { return window->performance().transport(); }
  // One wake of the performance's timer, the virtual clock standing in for
  // the wait: at most one tick.
  void playPass() {
    clock.sleepUntil(transport().nextWakeMs());
    window->performance().driver().runPass();
  }
  // Passes until the next tick has run; false when the performance ended.
  bool playTick() {
    if (!transport().playing()) return false;
    playPass();
    return transport().playing();
  }
  // Plays to the end mark (or a stop), at most `limit` ticks.
  void playToEnd(int limit = 100000) {
    while (transport().playing() && limit-- > 0) playPass();
  }

  QTemporaryDir folder;
  ScriptedPrompter prompter;
  patterns::PatternBank bank;
  VirtualClock clock{5000};
  RecordingPort port{clock};
  std::vector<std::string> log;
  std::function<void()> onClosePort;
  std::unique_ptr<gui::FMain> window;
};

}  // namespace kov::test
