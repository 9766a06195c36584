// A Qt generic plugin that the packaging test loads into the installed kov
// (QT_PLUGIN_PATH + QT_QPA_GENERIC_PLUGINS=kovprobe), so the program under test
// is exactly the one a user starts. Once the event loop runs it waits for the
// main window, writes what it sees to $KOV_PROBE_REPORT and ends kov, so the
// test needs no timing of its own.
//
// Report lines (key=value):
//   program, cwd      the running executable and its working directory
//   window            title and client size of the visible main window
//   L_rhythm          the items of the pattern list, '|'-separated, when the
//                     window has one
//   modal             title and text of a modal dialog, if one is open; kov
//                     is then ended at once with status 3, since no user
//                     would get past it either
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

const char kMainWindowTitle[] = "KOV1.04";
// The main window must stay up, with no dialog over it, for this many polls;
// start-up work queued behind the first show gets the chance to open one.
constexpr int kSteadyPolls = 3;

QString listItems(const QWidget* window) {
  const auto* list = window->findChild<const QAbstractItemView*>("L_rhythm");
  if (list == nullptr || list->model() == nullptr) return {};
  QStringList names;
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    names << model->index(row, 0).data().toString();
  }
  return names.join('|');
}

class WindowProbe : public QObject {
 public:
  explicit WindowProbe(QString reportPath) : reportPath_(std::move(reportPath)) {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(50);
  }

 private:
  void poll() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QString text;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
      write({"modal=" + modal->windowTitle() + " / " + text.simplified()});
      std::_Exit(3);
    }
    const QWidget* main = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
      // The title goes on with the song's file name when one is read.
      if (w->isVisible() && w->windowTitle().startsWith(QLatin1String(kMainWindowTitle))) main = w;
    }
    steady_ = main != nullptr ? steady_ + 1 : 0;
    if (steady_ < kSteadyPolls) return;

    QStringList lines{
        "program=" + QCoreApplication::applicationFilePath(),
        "cwd=" + QDir::currentPath(),
        QString("window=%1 %2x%3").arg(main->windowTitle()).arg(main->width()).arg(main->height()),
    };
    if (main->findChild<const QAbstractItemView*>("L_rhythm") != nullptr) {
      lines << "L_rhythm=" + listItems(main);
    }
    write(lines);
    timer_.stop();
    // The program's own way out of its event loop, as when the user quits.
    QCoreApplication::exit(0);
  }

  void write(const QStringList& lines) const {
    QFile file(reportPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
      std::fprintf(stderr, "window probe: cannot write %s\n", qPrintable(reportPath_));
      std::_Exit(4);
    }
    QTextStream out(&file);
    for (const QString& line : lines) out << line << '\n';
    out.flush();
    file.close();
  }

  QString reportPath_;
  QTimer timer_;
  int steady_ = 0;
};

}  // namespace

class WindowProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_probe.json")

 public:
  QObject* create(const QString& key, const QString& /*parameters*/) override {
    const QString report = qEnvironmentVariable("KOV_PROBE_REPORT");
    if (key.compare("kovprobe", Qt::CaseInsensitive) != 0 || report.isEmpty()) return nullptr;
    return new WindowProbe(report);
  }
};

#include "window_probe.moc"
