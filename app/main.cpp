#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("KOV1.04");
  window.setFixedSize(969, 657);
  window.show();
  return app.exec();
}
