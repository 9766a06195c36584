#pragma once

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor_doubles.h"
#include "pattern_editor/f_make_rhythm.h"
#include "recording_port.h"
#include "virtual_clock.h"

namespace kov::test {

// An open editor over a small bank, with a recording port, a virtual clock,
// scripted dialogs and the bank file in a temporary folder.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    bank.slots[0].name = "バッキングなし";
    bank.slots[0].steps.fill(patterns::kRest);
    bank.slots[0].count = 4;
    patterns::BackingPattern& eight = bank.slots[2];
    eight.name = "8ビート";
    eight.steps.fill(patterns::kRest);
    for (int i = 0; i < 96; i += 6) eight.steps[static_cast<size_t>(i)] = 101;  // odd on purpose
    eight.count = 8;
    eight.halfBeatAhead = true;
    list.addRow("バッキングなし", 0);
    list.addRow("8ビート", 2);
    list.selected = 1;
    openEditor();
  }

  void TearDown() override {
    EXPECT_TRUE(prompter.allAnswersUsed());
    editor.reset();
  }

  void openEditor() {
    editor = std::make_unique<gui::F_make_rhythm>(bank, port, list, prompter, clock);
    editor->setBankPath(bankPath());
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  }

  std::string bankPath() const { return dir.filePath(QStringLiteral("rhythmp")).toStdString(); }
  bool bankFileExists() const { return QFile::exists(dir.filePath(QStringLiteral("rhythmp"))); }

  QWidget* widget(const QString& name) {
    auto* found = editor->findChild<QWidget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QWidget* widget(const char* name, int index) {
    return widget(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
  }
  QWidget* widget(const char* name) { return widget(QString::fromUtf8(name)); }

  // The caption or content a control shows.
  static std::string shownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    return "?";
  }
  std::string text(const char* name) { return shownText(widget(name)); }

  // Text typed into the name box; Japanese arrives committed by the input method.
  void typeName(const QString& typed) {
    QInputMethodEvent event;
    event.setCommitString(typed);
    QCoreApplication::sendEvent(widget("Tx_ptnm"), &event);
  }

  // A left click on a control, straight to it.
  void click(const char* name, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(widget(name), button);
  }
  void click(const char* name, int index) {
    QTest::mouseClick(widget(name, index), Qt::LeftButton);
  }

  // Mouse input through the window, which hands it to the control on top.
  QPoint centreOf(QWidget* w) { return w->mapTo(editor.get(), w->rect().center()); }
  void clickAt(QPoint point) {
    QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, {}, point);
  }
  void doubleClickAt(QPoint point) {
    QTest::mouseDClick(editor->windowHandle(), Qt::LeftButton, {}, point);
  }
  void clickCell(int step) { clickAt(centreOf(widget("notew", step))); }

  // A wheel event as the window system delivers it, at a point of the window.
  void wheel(QPoint point, QPoint angle, Qt::KeyboardModifiers modifiers = {},
             Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    QWheelEvent event(point, editor->mapToGlobal(point), QPoint(), angle, Qt::NoButton, modifiers,
                      phase, false);
    QCoreApplication::sendEvent(editor->windowHandle(), &event);
  }
  void wheelAt(const char* name, int notches) {
    wheel(centreOf(widget(name)), QPoint(0, 120 * notches));
  }

  // One pass of the preview's loop, the virtual clock standing in for the wait.
  void previewPass() {
    clock.sleepUntil(editor->preview().nextWakeMs());
    editor->previewDriver().runPass();
  }

  QTemporaryDir dir;
  VirtualClock clock{1000};
  RecordingPort port{clock};
  patterns::PatternBank bank;
  ListBoxDouble list;
  ScriptedPrompter prompter;
  std::unique_ptr<gui::F_make_rhythm> editor;
};

}  // namespace kov::test
