// GoogleTest main for the window tests: one QApplication on the offscreen
// platform for all of them (also when CTest lists the tests at build time).
#include <gtest/gtest.h>

#include <QApplication>

#include "gui_support/fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kov::gui::installJapaneseFontSubstitutes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
