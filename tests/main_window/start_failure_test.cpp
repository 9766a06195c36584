// A start-up failure shows its message, and the reason behind the box's
// details.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "gui_support/qt_prompter.h"

namespace kov::test {
namespace {

struct ShownBox {
  QString title, text, detail;
  int buttonCount = 0;
};

// Shows the message through the Qt prompter and notes the box it made.
ShownBox show(const std::string& text, const std::string& detail) {
  ShownBox shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown.title = box->windowTitle();
    shown.text = box->text();
    shown.detail = box->detailedText();
    shown.buttonCount = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  gui::QtPrompter prompter;
  prompter.messageWithDetail(text, detail);
  return shown;
}

TEST(StartFailure, TheReasonIsTheMessageBoxsDetailedText) {
  const std::string reason =
      "no audio output: no sound server or audio device answered (tried pulseaudio, alsa, "
      "period 128 frames)\nsoundfont: /usr/share/sounds/sf2/TimGM6mb.sf2";
  const ShownBox shown = show("MIDIデバイスオープンに失敗しました(5)", reason);
  EXPECT_EQ(shown.title, QStringLiteral("KOV"));
  EXPECT_EQ(shown.text, QStringLiteral("MIDIデバイスオープンに失敗しました(5)"));
  EXPECT_EQ(shown.detail, QString::fromStdString(reason));
  // OK, and the button that shows the details.
  EXPECT_EQ(shown.buttonCount, 2);

  // Without a reason it is the plain message box.
  const ShownBox plain = show("MIDIデバイスオープンに失敗しました(1)", "");
  EXPECT_TRUE(plain.detail.isEmpty());
  EXPECT_EQ(plain.buttonCount, 1);
}

}  // namespace
}  // namespace kov::test
