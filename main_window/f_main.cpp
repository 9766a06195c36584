#include "main_window/f_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QUndoStack>
#include <array>

#include "gui_support/file_text.h"
#include "gui_support/fonts.h"
#include "gui_support/qt_list_box.h"
#include "harmony/chord_symbol.h"
#include "main_window/band_panel.h"
#include "main_window/cell_cursor.h"
#include "main_window/chart_import.h"
#include "main_window/chart_view.h"
#include "main_window/control_lock.h"
#include "main_window/controls.h"
#include "main_window/entry_panel.h"
#include "main_window/marker_panel.h"
#include "main_window/performance.h"
#include "main_window/practice.h"
#include "main_window/settings_panel.h"
#include "main_window/song_history.h"
#include "main_window/songbook.h"
#include "main_window/transport_panel.h"
#include "main_window/user_settings.h"
#include "main_window/view_menu.h"
#include "patterns/pattern_file.h"
#include "platform/catalogue.h"
#include "song/markers.h"
#include "song/song_file.h"
#include "song/transpose.h"

namespace kov::gui {
namespace {

// A question or message of this window in the language chosen at start-up.
std::string shown(const char* text) {
  return QCoreApplication::translate("F_main", text).toStdString();
}

std::string songFilter() {
  return platform::translate("SongFile", song::kSongFileFilterName.data());
}

// The read button offers the chart formats beside the song files.
std::string readFilter() {
  return songFilter() + ";;" +
         shown(QT_TRANSLATE_NOOP("F_main",
                                 "コード譜(*.html *.htm *.musicxml *.xml *.mxl *.cho *.chopro "
                                 "*.chordpro *.crd *.pro *.txt *.mma)"));
}

}  // namespace

// Loading applies every value as the user's own choice in its control would:
// the instrument is taken over by the player, a new relative flag switches
// the notation, a new key redraws the chart.
class FMain::LoadTarget final : public song::SongLoadTarget {
 public:
  explicit LoadTarget(FMain& window) : SongLoadTarget(window.song_), window_(window) {}

  void setFilePath(const std::string& path) override {
    SongLoadTarget::setFilePath(path);
    window_.settings_->showFileName(path);
  }
  void setTitle(const std::string& title) override {
    SongLoadTarget::setTitle(title);
    window_.settings_->showTitle(title);
  }
  void setCountModeDigit(int digit) override {
    SongLoadTarget::setCountModeDigit(digit);
    window_.markers_->showCountMode(song().settings.countMode);
  }
  void setInstrument(int16_t instrument) override {
    SongLoadTarget::setInstrument(instrument);
    window_.settings_->instrumentList()->selectRow(instrument);
  }
  void selectPatternSlot(int slot) override {
    QtListBox& list = window_.settings_->patternListBox();
    list.select(0);
    const int row = song::patternRowForSlot(platform::rowDataOf(list), slot);
    if (row > 0) list.select(row);
  }
  void setTempoIndex(int16_t tempoIndex) override {
    SongLoadTarget::setTempoIndex(tempoIndex);
    window_.settings_->tempoList()->selectRow(tempoIndex);
  }
  void setRelative(bool relative) override {
    // The check box runs the switch of the notation only when it changes.
    window_.entry_->relativeBox()->setChecked(relative);
  }
  void setKey(int16_t key) override {
    SongLoadTarget::setKey(key);
    window_.entry_->keyList()->selectRow(key);
  }

 private:
  FMain& window_;
};

FMain::FMain(MainWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("F_main"));
  setWindowTitle(QString::fromUtf8(kWindowCaption));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(gothicFont(9));

  // Creation order is stacking order: the strip labels lie over the band,
  // the grid lines over the cells.
  entry_ = new EntryPanel(this);
  entry_->showNotation(entryState_);
  settings_ = new SettingsPanel(this);
  transport_ = new TransportPanel(this);
  markers_ = new MarkerPanel(this);
  chart_ = new ChartView(this);
  chart_->showPage(0, song_.chart, notation(), shading_);
  barMenu_ = new BarMenu(this);
  lock_ = std::make_unique<ControlLock>(*this);
  performance_ = std::make_unique<Performance>(*this, *services_.bank, *services_.port,
                                               *services_.clock, services_.tickProbe);

  bindEntryPanel();
  bindSettingsPanel();
  bindMarkerPanel();
  connect(chart_, &ChartView::tabClicked, this, &FMain::ShowPage);
  connect(chart_, &ChartView::cellReleased, this,
          [this](int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
            onCellReleased(index, button, modifiers);
            songChanged(tr("コードの入力"));
          });
  connect(chart_, &ChartView::rowReleased, this, &FMain::onRowReleased);
  connect(barMenu_, &BarMenu::chosen, this, [this](BarMenu::Entry entry) {
    runBarMenu(entry);
    songChanged(tr("小節編集"));
  });
  connect(transport_->startButton(), &QPushButton::clicked, this, &FMain::clickStart);
  connect(transport_->pauseButton(), &QPushButton::clicked, this, &FMain::clickPause);
  connect(transport_->makeButton(), &QPushButton::clicked, this, [this] {
    if (services_.openPatternEditor) services_.openPatternEditor();
  });
  bindHistory();
  connect(&history_->stack(), &QUndoStack::indexChanged, this, &FMain::updateCaption);
  connect(settings_->titleBox(), &QLineEdit::textChanged, this, &FMain::updateCaption);
  bindKeys();
  bindPractice();
  bindBand();
  bindSongbook();
  bindComingChords();
  bindRecentSongs();
  bindSoundMenu();
  bindLiveLevel();
  viewMenu_ = new ViewMenu(*this, *chart_);
  connect(viewMenu_, &ViewMenu::changed, this, [this] {
    redrawCurrentPage();
    RefreshEntryChord();
  });
  connect(viewMenu_, &ViewMenu::transposeWanted, this, &FMain::transposeSong);
}

FMain::~FMain() {
  // The children go after this part of the window: their last signals
  // (the undo stack emptied) must not reach it.
  history_->stack().disconnect(this);
  settings_->titleBox()->disconnect(this);
}

void FMain::bindSoundMenu() {
  QPushButton* start = transport_->startButton();
  start->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mnsound"));
  QAction* reopen = menu->addAction(QString::fromStdString(shown(kReopenSoundEntry)));
  reopen->setObjectName(QStringLiteral("mnsound_reopen"));
  connect(reopen, &QAction::triggered, this, [this] {
    if (!services_.reopenSound) return;
    const std::string why = services_.reopenSound();
    if (why.empty()) {
      services_.reopenSound = nullptr;
      services_.prompter->message(shown(kSoundOpenedMessage));
      return;
    }
    services_.prompter->message(QCoreApplication::translate("F_main", kSoundStillMissingMessage)
                                    .arg(QString::fromStdString(why))
                                    .toStdString());
  });
  connect(start, &QPushButton::customContextMenuRequested, this,
          [this, start, menu](const QPoint& at) {
            // Only a window started without sound has something to open.
            if (services_.reopenSound && !performance_->playing())
              menu->popup(start->mapToGlobal(at));
          });
}

void FMain::bindEntryPanel() {
  connect(entry_, &EntryPanel::chordListChosen, this, [this](EntryPanel::Field field, int row) {
    entryState_.chord = EntryPanel::withChoice(entryState_.chord, field, row);
    RefreshEntryChord();
    if (field == EntryPanel::Third) entry_->applyThirdGreying(entryState_.chord.third);
  });
  connect(entry_, &EntryPanel::keyChosen, this, [this](int key) {
    song_.settings.key = static_cast<int16_t>(key);
    redrawCurrentPage();
    RefreshEntryChord();
    songChanged(tr("キーの選択"));
  });
  connect(entry_, &EntryPanel::relativeToggled, this, [this](bool relative) {
    onRelativeToggled(relative);
    songChanged(tr("相対音程の切り替え"));
  });
  const auto toggle = [this](bool EntryState::*flag) {
    entryState_.*flag = !(entryState_.*flag);
    entry_->showNotation(entryState_);
    redrawCurrentPage();
    RefreshEntryChord();
  };
  connect(entry_, &EntryPanel::hanonClicked, this, [toggle] { toggle(&EntryState::sharps); });
  connect(entry_, &EntryPanel::soutaiClicked, this, [toggle] { toggle(&EntryState::roman); });
}

void FMain::bindSettingsPanel() {
  connect(settings_->instrumentList(), &SelectorList::chosen, this, [this](int row) {
    song_.settings.instrument = static_cast<int16_t>(row);
    performance_->setProgram(row);
    songChanged(tr("楽器の選択"));
  });
  connect(settings_->tempoList(), &SelectorList::chosen, this, [this](int row) {
    song_.settings.tempoIndex = static_cast<int16_t>(row);
    songChanged(tr("テンポの選択"));
  });
  connect(settings_->patternList(), &SelectorList::chosen, this, [this](int row) {
    song_.settings.pattern = static_cast<int16_t>(settings_->patternList()->rowData(row));
    songChanged(tr("バッキングパターンの選択"));
  });
  connect(settings_->titleBox(), &QLineEdit::textChanged, this, [this] {
    song_.settings.title = settings_->title();
    songChanged(tr("タイトルの変更"), SongHistory::Join::Title);
  });
  connect(settings_->readButton(), &QPushButton::clicked, this, &FMain::readSong);
  connect(settings_->saveButton(), &QPushButton::clicked, this, &FMain::saveSong);
  connect(settings_->clearButton(), &QPushButton::clicked, this, [this] {
    clearSong();
    songChanged(tr("クリア"));
  });
  connect(settings_->endButton(), &QPushButton::clicked, this, &FMain::quitWithConfirmation);
}

void FMain::bindMarkerPanel() {
  connect(markers_, &MarkerPanel::valueReleased, this,
          [this](MarkerPanel::Value value, Qt::MouseButton button) {
            stepMarker(value, button);
            songChanged(tr("マーカーの変更"));
          });
  connect(markers_, &MarkerPanel::countModeReleased, this, [this](Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
      song::ToggleCountMode(song_);
      markers_->showCountMode(song_.settings.countMode);
    }
    songChanged(tr("カウントの切り替え"));
  });
}

void FMain::startUp() {
  // The first selections are the song's start, not an edit.
  const SongHistory::Batch start(*history_, QString());
  shading_ = whiteShading();
  harmony::noteNameTable();

  const patterns::PatternFileResult bank = patterns::LoadPatternBank(
      *services_.bank, settings_->patternListBox(), services_.patternFilePath);
  if (!bank.ok()) services_.prompter->message(bank.message);
  // The window goes on without the user's settings file when it cannot be used.
  if (const QString problem = userSettingsProblem(); !problem.isEmpty()) {
    services_.prompter->message(problem.toStdString());
  }

  entry_->keyList()->selectRow(0);
  for (int f = 0; f < EntryPanel::Bass; ++f) {
    entry_->list(static_cast<EntryPanel::Field>(f))->selectRow(0);
  }
  settings_->instrumentList()->selectRow(0);
  // A bank without a single name leaves the list empty; nothing is chosen then.
  if (settings_->patternList()->count() > 0) settings_->patternList()->selectRow(0);
  settings_->tempoList()->selectRow(0);
  savedSong_ = song_;
  updateCaption();
}

harmony::Notation FMain::notation() const {
  return {song_.settings.relative, song_.settings.key, entryState_.sharps, entryState_.roman,
          viewMenu_ ? viewMenu_->view() : harmony::InstrumentView::Concert};
}

int FMain::currentPage() const {
  return chart_->page();
}

void FMain::ShowPage(int page) {
  // A practice that moves the key shows the chorus in the key it plays.
  const playback::Transport& played = performance_->transport();
  if (played.playing() && played.keyOffset() != 0) {
    chart_->showPage(page, played.playedSong().chart, played.playedNotation(), shading_);
  } else {
    chart_->showPage(page, song_.chart, notation(), shading_);
  }
  onPageShown(page);
}

void FMain::RefreshEntryChord() {
  // Each first row chosen here runs its list's own refresh first.
  while (entry_->selectFirstMissing()) {
  }
  const std::string symbol = harmony::ChordSymbol(entryState_.chord, notation());
  chart_->strip(0)->setText(QString::fromStdString(symbol));
}

void FMain::StoreEntryChord(int cell) {
  song_.chart.cells[static_cast<size_t>(cell)] = entryState_.chord;
}

void FMain::RecomputeBarShading() {
  shading_ = computeBarShading(song_.settings);
  redrawCurrentPage();
}

void FMain::LockControls() {
  performing_ = true;
  stopAsked_ = false;
  lock_->lock();
  history_->setLocked(true);
  if (practice_) practice_->setLocked(true);
  if (bandPanel_) bandPanel_->setLocked(true);
  updateCaption();
}

void FMain::UnlockControls() {
  performing_ = false;
  lock_->unlock();
  history_->setLocked(false);
  if (practice_) practice_->setLocked(false);
  if (bandPanel_) bandPanel_->setLocked(false);
  transport_->pauseButton()->setChecked(false);
  updateCaption();
}

bool FMain::hasUnsavedChanges() const {
  return song_ != savedSong_;
}

void FMain::updateCaption() {
  QString caption = QString::fromUtf8(kWindowCaption);
  if (!song_.filePath.empty()) {
    caption += QStringLiteral(" - ") + QFileInfo(QString::fromStdString(song_.filePath)).fileName();
  }
  if (hasUnsavedChanges()) caption += QStringLiteral(" *");
  const bool paused = performing_ && !stopAsked_ && performance_->transport().paused();
  if (paused) caption += QStringLiteral(" ") + QString::fromStdString(shown(kPausedCaption));
  transport_->pauseButton()->setChecked(paused);
  setWindowTitle(caption);
}

bool FMain::mayLeaveSong() {
  if (!hasUnsavedChanges()) return true;
  const std::string question =
      song_.filePath.empty()
          ? shown(kSaveNewSongQuestion)
          : QCoreApplication::translate("F_main", kSaveChangesQuestion)
                .arg(QFileInfo(QString::fromStdString(song_.filePath)).fileName())
                .toStdString();
  switch (services_.prompter->askSaveChanges(question)) {
    case platform::Prompter::SaveChoice::Save:
      saveSong();
      // A cancelled dialog or a failed write keeps the song and the question.
      return !hasUnsavedChanges();
    case platform::Prompter::SaveChoice::Discard:
      return true;
    case platform::Prompter::SaveChoice::Cancel:
      break;
  }
  return false;
}

void FMain::clickStart() {
  SelectorList* tempo = settings_->tempoList();
  if (tempo->selectedRow() < 0) tempo->selectRow(0);
  if (!performance_->playing()) {
    if (practice_) performance_->setOptions(practice_->options());
    if (level_) level_->start();
  }
  switch (performance_->clickStart()) {
    case playback::StartClick::kNoChord:
      services_.prompter->message(shown(kNoChordMessage));
      break;
    case playback::StartClick::kStopRequested:
      stopAsked_ = true;
      updateCaption();
      break;
    case playback::StartClick::kStarted:
      // The lock came before the transport left the hold of the last stop.
      updateCaption();
      break;
  }
}

void FMain::bindLiveLevel() {
  if (!services_.level.measure) return;
  const auto now = [this] {
    LevelRequest r;
    r.song = song_;
    r.bank = *services_.bank;
    r.options = practice_->options();
    r.muted = performance_->transport().mutes();
    r.soundfont = services_.level.soundfont ? services_.level.soundfont() : std::string();
    return r;
  };
  level_ = new LiveLevel(
      services_.level, now, [this] { return performance_->playing(); }, this);
  connect(level_, &LiveLevel::loweredChanged, practice_, &Practice::showLowered);
}

void FMain::clickPause() {
  performance_->clickPause();
  updateCaption();
}

void FMain::stepMarker(MarkerPanel::Value value, Qt::MouseButton button) {
  using Step = song::EditResult (*)(song::Song&, song::Direction);
  static constexpr std::array<Step, MarkerPanel::kValues> kSteps = {
      song::StepEndBar,   song::StepIntroBars, song::StepEndingBars,
      song::StepPlayFrom, song::StepPlayTo,    song::StepChoruses};
  // The left button steps up, every other button down.
  const song::Direction direction =
      button == Qt::LeftButton ? song::Direction::Up : song::Direction::Down;
  showEditResult(kSteps[value](song_, direction));
}

void FMain::showEditResult(const song::EditResult& result) {
  if (!result.accepted()) {
    services_.prompter->message(result.refusal);
    return;
  }
  markers_->showMarkers(song_.settings);
  if (result.shading) RecomputeBarShading();
}

void FMain::onRowReleased(int k, Qt::MouseButton button, const QPoint& globalPos) {
  focusChart();
  // Any button picks the row; only the right one opens the menu for it.
  barMenu_->setRowLabel(k);
  if (button == Qt::RightButton) barMenu_->popUp(globalPos);
}

void FMain::runBarMenu(BarMenu::Entry entry) {
  // The page is read now: the row is the one on show when the entry is chosen.
  const int row = currentPage() * ChartView::kRowsPerPage + barMenu_->rowLabel();
  switch (entry) {
    case BarMenu::EndAt:
      return showEditResult(song::SetEndAtRow(song_, row));
    case BarMenu::PlayFrom:
      return showEditResult(song::SetPlayFromRow(song_, row));
    case BarMenu::PlayTo:
      return showEditResult(song::SetPlayToRow(song_, row));
    case BarMenu::IntroThrough:
      return showEditResult(song::SetIntroThroughRow(song_, row));
    case BarMenu::IntroClear:
      return showEditResult(song::ClearIntro(song_));
    case BarMenu::EndingFrom:
      return showEditResult(song::SetEndingFromRow(song_, row));
    case BarMenu::EndingClear:
      return showEditResult(song::ClearEnding(song_));
    case BarMenu::Copy:
      song::CopyRow(song_, row, clipboard_);
      if (clipboard_.pasteAvailable) barMenu_->enablePaste();
      return;
    case BarMenu::Delete:
      song::DeleteRow(song_, row);
      return showBlockEdit();
    case BarMenu::Insert:
      song::InsertRow(song_, row);
      return showBlockEdit();
    case BarMenu::Paste:
      song::PasteRow(song_, row, clipboard_);
      return showBlockEdit();
    case BarMenu::kEntries:
      break;
  }
}

void FMain::showBlockEdit() {
  // Bars moved and the markers were reset: every row is white again, without
  // recomputing, and the page shows the moved bars.
  markers_->showMarkers(song_.settings);
  shading_ = whiteShading();
  redrawCurrentPage();
}

void FMain::onCellReleased(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // Ctrl+click only selects the cell (the cursor does that), to type on it
  // or move from it without writing the entry chord first.
  // Shift+click chooses bars for a loop, and writes nothing either.
  if (button != Qt::LeftButton || (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) return;
  const int cell = currentPage() * ChartView::kCellsPerPage + index;
  harmony::ChordCell& stored = song_.chart.cells[static_cast<size_t>(cell)];
  // Symbols are compared, not bytes: the same chord written otherwise empties
  // too. Both are the symbols the window shows, made from the song and the
  // entry chord in the notation of the page.
  const harmony::Notation shownIn = notation();
  const std::string shown = stored.empty() ? std::string() : harmony::ChordSymbol(stored, shownIn);
  const std::string entry = harmony::ChordSymbol(entryState_.chord, shownIn);
  ClickLabel* label = chart_->cell(index);
  if (shown == entry && !shown.empty()) {
    stored.root = 0;
    label->setText(QString());
  } else {
    StoreEntryChord(cell);
    label->setText(QString::fromStdString(entry));
  }
}

void FMain::onRelativeToggled(bool relative) {
  song_.settings.relative = relative;
  entry_->keyList()->setEnabled(relative);
  entry_->soutaiToggle()->setEnabled(relative);
  entry_->relistPitchSelectors(relative);
  entry_->list(EntryPanel::Root)->selectRow(0);
  redrawCurrentPage();
}

void FMain::showLoadedValues() {
  markers_->showMarkers(song_.settings);
  bandPanel_->show(song_.band);
  // A song read starts on its first page, wherever the last one (or its
  // performance) left the chart.
  shading_ = computeBarShading(song_.settings);
  ShowPage(0);
}

void FMain::transposeSong(int semitones) {
  if (performance_->playing()) return;
  // One step, whatever the key list records on the way.
  const SongHistory::Batch step(*history_, tr("移調"));
  song::transposeSong(song_, semitones);
  // A relative song moves its key: the key list shows it, as a choice there would.
  if (song_.settings.relative) entry_->keyList()->selectRow(song_.settings.key);
  redrawCurrentPage();
  RefreshEntryChord();
}

void FMain::clearSong() {
  if (!services_.prompter->askYesNo(shown(kClearQuestion))) return;
  showEditResult(song::ClearSong(song_));
}

void FMain::readSong() {
  if (!mayLeaveSong()) return;
  const std::string path = services_.prompter->askOpenPath(shown(kOpenTitle), readFilter());
  if (path.empty()) return;
  readSongFile(path);
}

void FMain::applyChartSong(const song::SongFileContent& content, const std::string& savePath) {
  const SongHistory::Batch read(*history_, tr("読込"));
  LoadTarget target(*this);
  song::applySongFile(content, "", target);
  showLoadedValues();
  // Kept in its playlist: nothing is lost by moving on to the next one, and
  // saving offers a .kov file beside the playlist.
  savedSong_ = song_;
  suggestedSavePath_ = savePath;
  updateCaption();
}

void FMain::readChartFile(const std::string& path) {
  suggestedSavePath_.clear();
  const WindowChartImport imported = importChartFile(path);
  if (!imported.content) {
    services_.prompter->message(imported.failure);
    return;
  }
  // An imported chart is a new song: the file name stays empty, so that
  // saving asks where to keep it as a .kov file.
  const SongHistory::Batch read(*history_, tr("読込"));
  LoadTarget target(*this);
  song::applySongFile(*imported.content, "", target);
  showLoadedValues();
  // Not kept anywhere yet: the caption marks it unsaved.
  updateCaption();
  // Named as the chart now shows them: the view in force, the song's key.
  const harmony::Notation shownIn = notation();
  std::vector<std::string> lines =
      warningLines(imported, [&shownIn](const harmony::ChordCell& cell, bool roman) {
        harmony::ChordCell shown = cell;
        // Degrees of a song shown in letters count from its key, as the fitter placed them.
        if (roman && !shownIn.relative) {
          shown.root = static_cast<uint8_t>((shown.root - 1 + shownIn.key) % 12 + 1);
          if (shown.bass != 0)
            shown.bass = static_cast<uint8_t>((shown.bass - 1 + shownIn.key) % 12 + 1);
        }
        return harmony::ChordSymbol(shown, shownIn);
      });
  // Said of the pattern the window chose, which may not be the one the chart
  // named; first (after a playlist's count), so that no cut of a long list hides it.
  if (!imported.style.empty()) {
    lines.insert(lines.begin() + (imported.songs > 1 ? 1 : 0),
                 bandStyleLine(imported.style, song_.settings.pattern, *services_.bank));
  }
  if (!lines.empty()) services_.prompter->message(describeWarnings(lines));
  rememberSong(path);
  // The other songs of a playlist are offered beside the window.
  if (imported.songs > 1) openSongbook(path);
}

void FMain::readSongFile(const std::string& path) {
  if (!isSongFilePath(path)) {
    readChartFile(path);
    return;
  }
  suggestedSavePath_.clear();
  // Values applied before a failure stay, so a failed read is a step too.
  const SongHistory::Batch read(*history_, tr("読込"));
  LoadTarget target(*this);
  const song::SongFileResult result = song::LoadSong(path, target);
  if (!result.ok()) {
    services_.prompter->message(result.message);
    updateCaption();
    return;
  }
  showLoadedValues();
  savedSong_ = song_;
  updateCaption();
  rememberSong(path);
}

void FMain::saveSong() {
  const std::string path =
      services_.prompter->askSavePath(shown(kSaveTitle), songFilter(),
                                      song_.filePath.empty() ? suggestedSavePath_ : song_.filePath);
  if (path.empty()) return;
  const std::optional<std::string> name = song::checkSaveName(path);
  if (!name) {
    services_.prompter->message(platform::translate("SongFile", song::kBadFileNameMessage.data()));
    return;
  }
  // The file's text writes what it cannot hold as "?": the user decides.
  const QString lost = charactersLostInFiles(QString::fromStdString(song_.settings.title));
  if (!lost.isEmpty() &&
      !services_.prompter->askYesNo(
          QCoreApplication::translate("F_main", kLostCharactersQuestion).arg(lost).toStdString())) {
    return;
  }
  const song::SongFileResult result = song::SaveSong(song_, *name);
  if (!result.ok()) {
    services_.prompter->message(result.message);
    return;
  }
  settings_->showFileName(song_.filePath);
  history_->adopt();
  savedSong_ = song_;
  updateCaption();
  rememberSong(song_.filePath);
}

void FMain::quitWithConfirmation() {
  // Unsaved work asks its own question; an unchanged song the usual one.
  if (hasUnsavedChanges()) {
    if (mayLeaveSong()) shutDown();
    return;
  }
  if (services_.prompter->askYesNo(shown(kQuitQuestion))) shutDown();
}

void FMain::shutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  performance_->stopForQuit();
  if (services_.closePort) services_.closePort();
  if (services_.endProcess) services_.endProcess();
}

void FMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  // The keys start on the chart, not on the first list of the tab chain.
  focusChart();
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) + (pos() - frame.topLeft()));
  }
}

void FMain::closeEvent(QCloseEvent* event) {
  // The close box asks only for unsaved work, and is refused only when the
  // user cancels.
  if (!shutDown_ && !mayLeaveSong()) {
    event->ignore();
    return;
  }
  shutDown();
  event->accept();
}

}  // namespace kov::gui
