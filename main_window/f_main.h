#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "harmony/note_names.h"
#include "main_window/bar_menu.h"
#include "main_window/bar_shading.h"
#include "main_window/cell_editor.h"
#include "main_window/entry_panel.h"
#include "main_window/live_level.h"
#include "main_window/marker_panel.h"
#include "main_window/song_history.h"
#include "patterns/pattern_bank.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "song/block_edits.h"
#include "song/song.h"
#include "song/song_file.h"

namespace kov::midi {
class MidiOutPort;
}

namespace kov::gui {

class CellCursor;
class ChartView;
class ControlLock;
class Performance;
class BandPanel;
class Practice;
class Songbook;
class SongbookWindow;
class ComingChordsWindow;
class SettingsPanel;
class TransportPanel;
class ViewMenu;
class WindowKeys;

// What the main window is given by the program: the dialogs, the shared
// pattern bank and MIDI output, the clock of its performances and the hooks
// that reach beyond the window.
struct MainWindowServices {
  platform::Prompter* prompter = nullptr;  // required
  patterns::PatternBank* bank = nullptr;   // required; shared with the pattern editor
  std::string patternFilePath = "rhythmp";
  midi::MidiOutPort* port = nullptr;  // required; shared with the pattern editor
  platform::Clock* clock = nullptr;   // required
  // Runs after every tick of a performance with the steady time at which the
  // tick began; the timing bench notes the times.
  std::function<void(std::chrono::steady_clock::time_point)> tickProbe;
  // Quitting: the port is closed, then the process ends. The window stays
  // usable for nothing after that.
  std::function<void()> closePort;
  std::function<void()> endProcess;
  // Cmd_make; nothing happens without it.
  std::function<void()> openPatternEditor;
  // Set when the sound could not open at start-up and the window runs
  // without it: tries again, and says why not ("" once it opened).
  std::function<std::string()> reopenSound;
  // The level of live play on the built-in synthesizer; without `measure`
  // the song plays at the synthesizer's own level.
  LiveLevelServices level;
};

// F_main, the program's one top-level window: the chord entry panel, the song
// settings and file commands, the marker panel, the transport buttons and one
// page of the chart. It owns the song; each group of controls is a panel and
// the window binds their events to the song's operations.
class FMain : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 969;
  static constexpr int kClientHeight = 657;

  explicit FMain(MainWindowServices services, QWidget* parent = nullptr);
  ~FMain() override;

  // The start-up after the MIDI output is open: white bar shading, the note
  // names, the pattern bank into L_rhythm, then the first row of each list
  // as if the user had chosen it.
  void startUp();

  // Selects and redraws a chart page (0..2).
  void ShowPage(int page);
  // Puts the symbol of the entry chord into the big chord label.
  void RefreshEntryChord();
  // Writes the entry chord into chart cell 0..287.
  void StoreEntryChord(int cell);
  // Recomputes the bar shading from the markers and redraws the page shown.
  void RecomputeBarShading();
  // The playing face of a performance and the editing face after it.
  void LockControls();
  void UnlockControls();

  // Gives the keys to the chart: arrows move the selected cell, typed text
  // opens its editor, and the window's shortcuts are live.
  void focusChart();
  bool chartHasKeys() const;

  harmony::Notation notation() const;
  // The entry chord and the notation toggles, as the entry panel shows them.
  const EntryState& entryState() const { return entryState_; }
  int currentPage() const;
  const song::Song& song() const { return song_; }
  song::Song& song() { return song_; }
  const BarShading& shading() const { return shading_; }

  ChartView& chart() const { return *chart_; }
  EntryPanel& entry() const { return *entry_; }
  SettingsPanel& settings() const { return *settings_; }
  MarkerPanel& markers() const { return *markers_; }
  TransportPanel& transport() const { return *transport_; }
  BarMenu& barMenu() const { return *barMenu_; }
  Performance& performance() const { return *performance_; }
  SongHistory& history() const { return *history_; }
  CellCursor& cursor() const { return *cursor_; }
  CellEditor& cellEditor() const { return *editor_; }
  ViewMenu& viewMenu() const { return *viewMenu_; }
  Practice& practice() const { return *practice_; }
  BandPanel& bandPanel() const { return *bandPanel_; }
  // Opens the band window beside the main window (F8).
  void openBandPanel();

  // The commands of the buttons.
  void clickStart();
  void clickPause();
  void clearSong();
  // The whole song up (or down) by `semitones`: the chords of an absolute
  // song, the key of a relative one. One step of undo.
  void transposeSong(int semitones);
  void readSong();
  // Reads the song file at `path` as the read button does after its dialog;
  // a path that is no .kov file is read as a chart.
  void readSongFile(const std::string& path);
  // Reads a chart file into a new song, its approximations told in one message.
  void readChartFile(const std::string& path);
  // A song of a playlist, fitted: a new song that saving offers to keep at
  // `savePath`.
  void applyChartSong(const song::SongFileContent& content, const std::string& savePath);
  // The songbook (f_main_songbook.cpp): a playlist or a folder of songs
  // beside the window. Opening says why it cannot; loading a song asks
  // first about unsaved changes.
  void openSongbook(const std::string& path);
  void loadSongbookEntry(int entry);
  // The song before or after the one loaded last, in the list's order.
  void stepSongbook(int by);
  Songbook* songbook() const { return songbook_.get(); }
  SongbookWindow& songbookWindow() const { return *songbookWindow_; }
  ComingChordsWindow& comingChordsWindow() const { return *comingWindow_; }
  void saveSong();
  void quitWithConfirmation();
  // Whether the song differs from the one last read, saved or started with.
  bool hasUnsavedChanges() const;
  // Before unsaved work would be lost: asks to save, discard or cancel.
  // True when the caller may go on (nothing unsaved, saved, or discarded).
  bool mayLeaveSong();
  // The caption: the program, the song's file name, a mark while it has
  // unsaved changes and a word while a performance is paused.
  void updateCaption();
  // Ends the program: stops the player, closes the port, ends the process.
  // Runs once; later calls do nothing.
  void shutDown();
  bool isShutDown() const { return shutDown_; }
  // The transport moved the key of the chorus it plays (0: the song's).
  void showPlayedKey(int semitones);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class LoadTarget;

  void bindEntryPanel();
  void bindSettingsPanel();
  void bindMarkerPanel();
  void onCellReleased(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void onRowReleased(int k, Qt::MouseButton button, const QPoint& globalPos);
  void stepMarker(MarkerPanel::Value value, Qt::MouseButton button);
  void runBarMenu(BarMenu::Entry entry);
  // After a marker operation: its labels, then the shading if it asks.
  void showEditResult(const song::EditResult& result);
  // After a delete, insert or paste of four bars.
  void showBlockEdit();
  void onRelativeToggled(bool relative);
  void showLoadedValues();
  void redrawCurrentPage() { ShowPage(currentPage()); }
  // Undo and redo (f_main_history.cpp): every operation that may change the
  // song says so through songChanged, and a step shows its snapshot through
  // the controls.
  void bindHistory();
  // The one way an edit reaches the history: called by each operation once
  // it has changed the song (or found nothing to change), named as the edit.
  void songChanged(const QString& edit, SongHistory::Join join = SongHistory::Join::Never);
  void restoreSong(const song::Song& snapshot);
  // The keyboard (f_main_keys.cpp): shortcuts and the selected cell.
  void bindKeys();
  void onPageShown(int page);
  // Enter or Tab in the cell editor: the typed name written into `cell`, the
  // entry lists following it, the selection moving on as `then` says.
  void writeTypedChord(int cell, const QString& text, CellEditor::Then then);
  // The songs last read or saved (f_main_recent.cpp), offered by the
  // context menu of the read button.
  void bindRecentSongs();
  // The start button's menu: opening the sound again after a start without it.
  void bindSoundMenu();
  // The practice settings, the loop and their keys (f_main_practice.cpp).
  void bindPractice();
  void bindBand();
  void bindSongbook();
  // The coming-chords window (F9), following every tick.
  void bindComingChords();
  void bindLiveLevel();
  void showComingChords();
  void rememberSong(const std::string& path);
  void readRecentSong(const QString& path);

  MainWindowServices services_;
  song::Song song_;
  EntryState entryState_;
  BarShading shading_ = whiteShading();
  ChartView* chart_ = nullptr;
  EntryPanel* entry_ = nullptr;
  SettingsPanel* settings_ = nullptr;
  MarkerPanel* markers_ = nullptr;
  TransportPanel* transport_ = nullptr;
  BarMenu* barMenu_ = nullptr;
  std::unique_ptr<ControlLock> lock_;
  std::unique_ptr<Performance> performance_;
  SongHistory* history_ = nullptr;
  WindowKeys* keys_ = nullptr;
  CellCursor* cursor_ = nullptr;
  CellEditor* editor_ = nullptr;
  // A name the cell cannot hold exactly, shown once; a second Enter writes it.
  QString approximationShown_;
  QMenu* recentMenu_ = nullptr;
  ViewMenu* viewMenu_ = nullptr;
  Practice* practice_ = nullptr;
  BandPanel* bandPanel_ = nullptr;
  std::unique_ptr<Songbook> songbook_;
  SongbookWindow* songbookWindow_ = nullptr;
  ComingChordsWindow* comingWindow_ = nullptr;
  LiveLevel* level_ = nullptr;
  int songbookEntry_ = -1;  // the entry loaded last
  // Where saving a song of a playlist offers to keep it.
  std::string suggestedSavePath_;
  song::RowClipboard clipboard_;
  // The song as last read, saved or started with.
  song::Song savedSong_;
  bool centred_ = false;
  // Between the lock and the unlock of a performance, and whether its stop
  // was asked for: the transport holds a stopping performance as paused
  // until the beat, which is no pause of the user's.
  bool performing_ = false;
  bool stopAsked_ = false;
  bool shutDown_ = false;
};

// Texts of the window's questions and messages; the window shows them
// in the language chosen at start-up.
inline constexpr const char* kQuitQuestion =
    QT_TRANSLATE_NOOP("F_main", "            終了しますか？");
inline constexpr const char* kClearQuestion =
    QT_TRANSLATE_NOOP("F_main", "現在のコード情報をクリアします");
inline constexpr const char* kOpenTitle = QT_TRANSLATE_NOOP("F_main", "ファイルを開く");
inline constexpr const char* kSaveTitle = QT_TRANSLATE_NOOP("F_main", "ファイルを保存する");
inline constexpr const char* kWindowCaption = "KOV1.04";
inline constexpr const char* kSaveChangesQuestion =
    QT_TRANSLATE_NOOP("F_main", "%1 の変更を保存しますか？");
inline constexpr const char* kSaveNewSongQuestion =
    QT_TRANSLATE_NOOP("F_main", "この曲はまだ保存していません。保存しますか？");
inline constexpr const char* kReopenSoundEntry =
    QT_TRANSLATE_NOOP("F_main", "音の出力をもう一度開く");
inline constexpr const char* kSoundOpenedMessage =
    QT_TRANSLATE_NOOP("F_main", "音の出力を開きました");
inline constexpr const char* kSoundStillMissingMessage =
    QT_TRANSLATE_NOOP("F_main", "音の出力をまだ開けません。\n\n%1");
inline constexpr const char* kPausedCaption = QT_TRANSLATE_NOOP("F_main", "[一時停止中]");
inline constexpr const char* kLostCharactersQuestion = QT_TRANSLATE_NOOP(
    "F_main", "タイトルの %1 は曲のファイルに書けないため「?」になります。このまま保存しますか？");
inline constexpr const char* kNoChordMessage =
    QT_TRANSLATE_NOOP("F_main", "コード情報がありません中止します");

}  // namespace kov::gui
