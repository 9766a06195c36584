// kov: opens the MIDI output chosen by KOV_MIDI_OUT and shows the main window.
//
//   kov [FILE]                  the program, with a song or chart file read
//   kov --view Bb|Eb|F|C        the chart named as that instrument reads it
//   kov --screenshot FILE.png   starts up as usual, writes a picture of the
//                               window and quits (run it with
//                               QT_QPA_PLATFORM=offscreen KOV_MIDI_OUT=null
//                               on a machine without a screen)

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/song_peak.h"
#include "gui_support/fonts.h"
#include "gui_support/language.h"
#include "gui_support/qt_list_box.h"
#include "gui_support/qt_prompter.h"
#include "gui_support/translations.h"
#include "harmony/note_names.h"
#include "main_window/f_main.h"
#include "main_window/recent_songs.h"
#include "main_window/settings_panel.h"
#include "main_window/view_menu.h"
#include "pattern_editor/f_make_rhythm.h"
#include "patterns/pattern_bank.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "playback/midi/midi_backends.h"
#include "playback/midi/port_open.h"
#include "playback/midi/synth_port.h"

namespace {

struct Options {
  QString screenshot;
  QString file;
  std::optional<kov::harmony::InstrumentView> view;
  bool ok = true;
};

Options parseOptions(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QCoreApplication::translate("kov", "コード譜に合わせて伴奏を鳴らします。"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QCoreApplication::translate(
          "kov", "いつものように起動し、ウィンドウの絵を FILE.png に書いて終わります。"),
      QStringLiteral("FILE.png"));
  parser.addOption(screenshot);
  const QCommandLineOption view(
      QStringLiteral("view"),
      QCoreApplication::translate(
          "kov",
          "コードを B♭管、E♭管、F管の楽器が読む音名で表示します(C で実音)。次の起動にも残ります。"),
      QStringLiteral("Bb|Eb|F|C"));
  parser.addOption(view);
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QCoreApplication::translate("kov", "読み込む曲(.kov)かコード譜のファイル"),
      QStringLiteral("[FILE]"));

  Options options;
  // parse(), not process(): a bad argument ends with status 2 and our own
  // wording, while --help and --version still print and end with 0.
  if (!parser.parse(args) || parser.positionalArguments().size() > 1) {
    const QString why = parser.errorText().isEmpty()
                            ? QCoreApplication::translate("kov", "余分な引数 %1")
                                  .arg(parser.positionalArguments().at(1))
                            : parser.errorText();
    std::fprintf(stderr, "kov: %s\n%s", why.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    options.ok = false;
    return options;
  }
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
  options.screenshot = parser.value(screenshot);
  if (!parser.positionalArguments().isEmpty()) options.file = parser.positionalArguments().first();
  if (parser.isSet(view)) {
    options.view = kov::harmony::instrumentViewNamed(parser.value(view).toStdString());
    if (!options.view) {
      std::fprintf(
          stderr, "kov: %s\n",
          QCoreApplication::translate("kov", "--view %1: Bb、Eb、F、C のどれかを指定してください")
              .arg(parser.value(view))
              .toLocal8Bit()
              .constData());
      options.ok = false;
    }
  }
  return options;
}

// The picture is taken without anyone to answer: messages go to the terminal
// and questions are answered No.
class TerminalPrompter final : public kov::platform::Prompter {
 public:
  void message(const std::string& text) override {
    std::fprintf(stderr, "kov: %s\n", text.c_str());
  }
  bool askYesNo(const std::string&) override { return false; }
  std::string askOpenPath(const std::string&, const std::string&) override { return {}; }
  std::string askSavePath(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
};

// The program's one output. It can be opened again later: a synthesizer
// that found no sound at start-up is replaced once a sound server answers,
// while the windows keep sending to this same port.
class ReplaceablePort final : public kov::midi::MidiOutPort {
 public:
  explicit ReplaceablePort(std::unique_ptr<kov::midi::MidiOutPort> inner)
      : inner_(std::move(inner)) {}
  void send(uint32_t word) override {
    if (inner_) inner_->send(word);
  }
  void sendDelayed(uint32_t word, uint32_t delayUs) override {
    if (inner_) inner_->sendDelayed(word, delayUs);
  }
  void replace(std::unique_ptr<kov::midi::MidiOutPort> inner) { inner_ = std::move(inner); }
  // The built-in synthesizer, when that is the output.
  kov::midi::SynthPort* synth() const { return dynamic_cast<kov::midi::SynthPort*>(inner_.get()); }
  void close() { inner_.reset(); }

 private:
  std::unique_ptr<kov::midi::MidiOutPort> inner_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Before the first text is made: the windows take theirs when built.
  const std::string missing = kov::gui::useLanguage(kov::gui::languageFromEnvironment());
  if (!missing.empty()) std::fprintf(stderr, "kov: %s\n", missing.c_str());
  QCoreApplication::setApplicationVersion(QStringLiteral(KOV_VERSION));
  // A save cut short by an interrupt or a logout leaves no hidden temporary.
  kov::platform::removeTemporariesOnSignals();
  const Options options = parseOptions(QCoreApplication::arguments());
  if (!options.ok) return 2;
  kov::gui::installJapaneseFontSubstitutes();

  kov::gui::QtPrompter dialogs;
  TerminalPrompter terminal;
  kov::platform::Prompter& prompter =
      options.screenshot.isEmpty() ? static_cast<kov::platform::Prompter&>(dialogs) : terminal;
  kov::midi::OpenResult opened = kov::midi::openMidiOutPortFromEnvironment();
  // No sound server and no audio device: the window still works for
  // everything but listening, and the sound can be opened again from it.
  const bool silent = !opened.ok() && opened.error.code == kov::midi::kAudioOutput;
  if (silent) {
    std::fprintf(stderr, "kov: %s\n", opened.error.detail.c_str());
    prompter.message(
        QCoreApplication::translate(
            "kov",
            "オーディオ出力を開けませんでした(%1)。音なしで起動します。編集、保存、書き出しは"
            "できます。サウンドサーバーを起動したら、▼ボタンの右クリックで音をもう一度開けます。")
            .arg(opened.error.code)
            .toStdString() +
        "\n\n" + opened.error.detail);
    opened = kov::midi::openMidiOutPort("null");
  }
  if (!opened.ok()) {
    // The number in the message; what failed and what was tried behind its
    // details, and on the terminal.
    if (!opened.error.detail.empty())
      std::fprintf(stderr, "kov: %s\n", opened.error.detail.c_str());
    prompter.messageWithDetail(
        QCoreApplication::translate("kov", "MIDIデバイスオープンに失敗しました(%1)")
            .arg(opened.error.code)
            .toStdString(),
        opened.error.detail);
    return 1;
  }
  auto port = std::make_unique<ReplaceablePort>(std::move(opened.port));

  kov::patterns::PatternBank bank;
  kov::platform::SteadyClock clock;
  kov::gui::MainWindowServices services;
  services.prompter = &prompter;
  services.bank = &bank;
  services.port = port.get();
  services.clock = &clock;
  services.closePort = [&port] { port->close(); };
  if (silent) {
    services.reopenSound = [&port]() -> std::string {
      kov::midi::OpenResult again = kov::midi::openMidiOutPortFromEnvironment();
      if (!again.ok()) return again.error.detail;
      port->replace(std::move(again.port));
      return {};
    };
  }
  // Live play on the built-in synthesizer at the level of the song's export.
  kov::cli::LiveSongLevel songLevel;
  services.level.soundfont = [&port] {
    const kov::midi::SynthPort* synth = port->synth();
    return synth ? synth->soundfont() : std::string();
  };
  services.level.measure = [&songLevel](const kov::gui::LevelRequest& r,
                                        const std::atomic<bool>& superseded) {
    return songLevel.gain(r.song, r.bank, r.options, r.muted, r.soundfont, &superseded);
  };
  services.level.setGain = [&port](double gain) {
    if (kov::midi::SynthPort* synth = port->synth()) synth->setSongGain(gain);
  };
  services.level.loweredDb = [&port] {
    const kov::midi::SynthPort* synth = port->synth();
    return synth ? synth->loweredDb() : 0.0;
  };
  // Leaves the event loop at once; nothing is saved.
  services.endProcess = [] { QCoreApplication::exit(0); };

  kov::gui::FMain* main = nullptr;
  // A fresh editor each time, modal to the main window.
  services.openPatternEditor = [&] {
    kov::gui::F_make_rhythm editor(bank, *port, main->settings().patternListBox(), prompter, clock,
                                   main);
    editor.exec();
  };

  kov::gui::FMain window(std::move(services));
  main = &window;
  dialogs.setOwner(&window);
  window.startUp();
  // The view given, or the one chosen the last time.
  if (const std::optional<kov::harmony::InstrumentView> view =
          options.view ? options.view : kov::gui::rememberedView()) {
    window.viewMenu().choose(*view);
  }
  window.show();
  // As 読込 reads it: a song file, or any chart file the read button takes.
  if (!options.file.isEmpty()) window.readSongFile(options.file.toStdString());

  if (!options.screenshot.isEmpty()) {
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(options.screenshot, "PNG");
    window.shutDown();
    if (!saved) {
      std::fprintf(stderr, "kov: cannot write %s\n", options.screenshot.toLocal8Bit().constData());
      return 1;
    }
    return 0;
  }
  return app.exec();
}
