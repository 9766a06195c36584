#include "pattern_editor/f_make_rhythm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#include "gui_support/file_text.h"
#include "gui_support/fonts.h"
#include "pattern_editor/editor_controls.h"
#include "patterns/pattern_file.h"
#include "song/song.h"
#include "song/tempo_table.h"

namespace kov::gui {
namespace {

constexpr int kSlots = patterns::kSlots;
constexpr int kSteps = patterns::kSteps;
constexpr int kCounts[] = {2, 3, 4, 6, 8, 12};

// The name of slot k as the window shows it.
QString slotName(const patterns::PatternBank& bank, int k) {
  return QString::fromStdString(patterns::shownName(k, bank.slots[k].name));
}

// The vertical wheel turn of an event: +1 away from the user, -1 towards,
// 0 for none. Turns with Alt arrive as horizontal ones; a tilt of the wheel
// to the side and the bare begin and end marks of a touchpad scroll are no
// turns at all.
int wheelTurn(const QWheelEvent& wheel) {
  QPoint delta = wheel.angleDelta();
  if (delta.isNull()) delta = wheel.pixelDelta();
  if (delta.isNull()) return wheel.phase() == Qt::NoScrollPhase ? 1 : 0;
  int vertical = delta.y();
  if (vertical == 0) {
    if (!(wheel.modifiers() & Qt::AltModifier)) return 0;
    vertical = delta.x();
  }
  return vertical < 0 ? -1 : 1;
}

}  // namespace

F_make_rhythm::F_make_rhythm(patterns::PatternBank& bank, midi::MidiOutPort& port,
                             platform::ListBox& patternList, platform::Prompter& prompter,
                             platform::Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      bank_(bank),
      port_(port),
      patternList_(patternList),
      prompter_(prompter),
      clock_(clock),
      bankPath_(patterns::kPatternFileName),
      preview_(port, *this),
      previewDriver_(preview_, clock, this) {
  installJapaneseFontSubstitutes();
  setObjectName(QStringLiteral("F_make_rhythm"));
  setWindowTitle(QCoreApplication::translate("F_make_rhythm", "バッキングパターン作成"));
  setFont(gothicFont(9));
  setFixedSize(785, 337);

  controls_ = placeEditorControls(*this, tempo_, count_);
  connectControls();
  for (int k = 0; k < kSlots; ++k) controls_.slotNames[k]->setText(slotName(bank_, k));
  showGrid();
  controls_.name->setFocus();
  markKept();
}

F_make_rhythm::~F_make_rhythm() {
  previewDriver_.stop();
  removeWheelHook();
}

void F_make_rhythm::connectControls() {
  for (int k = 0; k < kSlots; ++k) {
    connect(controls_.slotNumbers[k], &ClickLabel::clicked, this, [this, k] { selectSlot(k); });
    connect(controls_.slotNames[k], &ClickLabel::clicked, this, [this, k] { selectSlot(k); });
  }
  connect(controls_.read, &QPushButton::clicked, this, &F_make_rhythm::ReadSlotIntoEditor);
  connect(controls_.reg, &QPushButton::clicked, this, &F_make_rhythm::registerPattern);
  connect(controls_.delete_, &QPushButton::clicked, this, &F_make_rhythm::deletePattern);
  connect(controls_.reset, &QPushButton::clicked, this, &F_make_rhythm::ClearEditorPattern);
  connect(controls_.close, &QPushButton::clicked, this, &F_make_rhythm::close);
  connect(controls_.play, &QPushButton::clicked, this, [this] {
    if (!previewing_)
      StartPreview();
    else
      StopPreview();
  });
  connect(controls_.tempoLabel, &ClickLabel::released, this, &F_make_rhythm::stepTempo);
  connect(controls_.countLabel, &ClickLabel::released, this, &F_make_rhythm::stepCount);
  for (int i = 0; i < kSteps; ++i) {
    connect(controls_.cells[i], &ClickLabel::clicked, this, [this, i] {
      if (grid_.createNote(i)) showGrid();
    });
    connect(controls_.boxes[i], &ClickLabel::pressed, this, [this, i](Qt::MouseButton button) {
      if (button != Qt::LeftButton) return;
      grid_.pressNote(i);
      showGrid();
    });
    connect(controls_.boxes[i], &ClickLabel::doubleClicked, this, [this, i] {
      grid_.deleteNote(i);
      showGrid();
    });
  }
}

void F_make_rhythm::showGrid() {
  for (int i = 0; i < kSteps; ++i) {
    const NoteBox& box = grid_.box(i);
    ClickLabel* widget = controls_.boxes[i];
    widget->setGeometry(box.left, box.top, box.width, box.height);
    const QColor colour = noteColour(box.selected);
    if (widget->palette().color(QPalette::Window) != colour) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::Window, colour);
      widget->setPalette(palette);
    }
    widget->setVisible(box.visible);
  }
  controls_.setInfo->setText(
      QString::fromUtf8(grid_.editMode() == EditMode::Length ? kLengthMode : kHeightMode));
}

void F_make_rhythm::highlightSlot(int slot) {
  // The chosen slot's number and name in the system's selection colours, so
  // that the user sees where registering writes; the others transparent.
  for (int k = 0; k < kSlots; ++k) {
    for (QLabel* label : {static_cast<QLabel*>(controls_.slotNumbers[k]),
                          static_cast<QLabel*>(controls_.slotNames[k])}) {
      QPalette colours = palette();
      if (k == slot) {
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
          colours.setColor(group, QPalette::Window, colours.color(group, QPalette::Highlight));
          colours.setColor(group, QPalette::WindowText,
                           colours.color(group, QPalette::HighlightedText));
        }
      }
      label->setPalette(colours);
      label->setAutoFillBackground(k == slot);
    }
  }
}

void F_make_rhythm::applySlotRule() {
  if (!targetSlot_) {
    controls_.read->setEnabled(false);
    controls_.reg->setEnabled(false);
    controls_.delete_->setEnabled(false);
    return;
  }
  const bool named = !bank_.slots[*targetSlot_].name.empty();
  controls_.read->setEnabled(named);
  controls_.delete_->setEnabled(named);
  controls_.reg->setEnabled(true);
}

void F_make_rhythm::selectSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  highlightSlot(slot);
  targetSlot_ = slot;
  applySlotRule();
}

void F_make_rhythm::ReadSlotIntoEditor() {
  if (!targetSlot_) return;
  const int k = *targetSlot_;
  const patterns::BackingPattern& slot = bank_.slots[k];
  if (slot.name.empty()) return;
  if (!prompter_.askYesNo(QCoreApplication::translate("F_make_rhythm", "[No%1]%2を読込みます")
                              .arg(QString::number(k + 1), slotName(bank_, k))
                              .toStdString()))
    return;
  controls_.name->setText(slotName(bank_, k));
  showCount(slot.count);
  controls_.readNo->setText(QString::number(k + 1));
  grid_.readSlot(slot);
  controls_.halfBeat->setChecked(slot.halfBeatAhead);
  showGrid();
  markKept();
}

void F_make_rhythm::registerPattern() {
  if (!targetSlot_) return;
  const int k = *targetSlot_;
  patterns::BackingPattern& slot = bank_.slots[k];
  if (k == 0) {
    prompter_.message(QCoreApplication::translate("F_make_rhythm", "[No%1]%2は登録変更禁止です")
                          .arg(QString::number(k + 1), slotName(bank_, k))
                          .toStdString());
    return;
  }
  const std::string name = controls_.name->text().toStdString();
  if (name.empty()) {
    prompter_.message(
        QCoreApplication::translate("F_make_rhythm", "パターン名を入力してください").toStdString());
    return;
  }
  const QString question =
      slot.name.empty()
          ? QCoreApplication::translate("F_make_rhythm", "[No%1]に新規登録します").arg(k + 1)
          : QCoreApplication::translate("F_make_rhythm", "[No%1]%2に上書きします")
                .arg(QString::number(k + 1), slotName(bank_, k));
  if (!prompter_.askYesNo(question.toStdString())) return;
  // The bank file writes what it cannot hold as "?": the user decides.
  const QString lost = charactersLostInFiles(controls_.name->text());
  if (!lost.isEmpty() &&
      !prompter_.askYesNo(QCoreApplication::translate(
                              "F_make_rhythm",
                              "パターン名の %1 はパターンファイルに書けないため「?」になります。"
                              "このまま登録しますか？")
                              .arg(lost)
                              .toStdString())) {
    return;
  }

  controls_.slotNames[k]->setText(controls_.name->text());
  slot.name = name;
  slot.wrapsAround = grid_.pattern().wrapsAround;
  slot.halfBeatAhead = controls_.halfBeat->isChecked();
  slot.count = static_cast<uint8_t>(count_);
  applySlotRule();
  slot.steps = grid_.BuildStepValues();
  controls_.readNo->setText(QString::number(k + 1));
  saveBank();
  markKept();
}

void F_make_rhythm::deletePattern() {
  if (!targetSlot_) return;
  const int k = *targetSlot_;
  patterns::BackingPattern& slot = bank_.slots[k];
  if (slot.name.empty()) return;
  if (k == 0) {
    prompter_.message(QCoreApplication::translate("F_make_rhythm", "[No%1]%2は消去禁止です")
                          .arg(QString::number(k + 1), slotName(bank_, k))
                          .toStdString());
    return;
  }
  if (!prompter_.askYesNo(QCoreApplication::translate("F_make_rhythm", "[No%1]%2を消去します")
                              .arg(QString::number(k + 1), slotName(bank_, k))
                              .toStdString()))
    return;
  controls_.slotNames[k]->clear();
  slot.name.clear();
  applySlotRule();
  saveBank();
}

void F_make_rhythm::ClearEditorPattern() {
  if (!prompter_.askYesNo(
          QCoreApplication::translate("F_make_rhythm", "現在編集中のバッキング情報は破棄されます")
              .toStdString()))
    return;
  grid_.clear();
  controls_.readNo->clear();
  controls_.name->clear();
  showGrid();
  markKept();
}

F_make_rhythm::Work F_make_rhythm::work() const {
  return {grid_.BuildStepValues(), grid_.pattern().wrapsAround, controls_.halfBeat->isChecked(),
          count_, controls_.name->text().toStdString()};
}

bool F_make_rhythm::mayClose() {
  if (!hasUnsavedWork()) return true;
  switch (prompter_.askSaveChanges(
      QCoreApplication::translate("F_make_rhythm",
                                  "編集中のパターンは登録していません。登録しますか？")
          .toStdString())) {
    case platform::Prompter::SaveChoice::Save:
      if (!targetSlot_) {
        prompter_.message(
            QCoreApplication::translate("F_make_rhythm", "登録するスロットを選んでください")
                .toStdString());
        return false;
      }
      registerPattern();
      // Refused or answered No: the window stays with the work.
      return !hasUnsavedWork();
    case platform::Prompter::SaveChoice::Discard:
      return true;
    case platform::Prompter::SaveChoice::Cancel:
      break;
  }
  return false;
}

void F_make_rhythm::saveBank() {
  const patterns::PatternFileResult result =
      patterns::SavePatternBank(bank_, patternList_, bankPath_);
  if (!result.ok()) prompter_.message(result.message);
}

void F_make_rhythm::stepTempo(Qt::MouseButton button) {
  // Row by row of the main window's tempo list, round from the last to the first.
  int row = 0;
  while (row + 1 < song::kTempoRows && song::tempoOfRow(row) < tempo_) ++row;
  if (button == Qt::LeftButton)
    row = row + 1 >= song::kTempoRows ? 0 : row + 1;
  else
    row = row <= 0 ? song::kTempoRows - 1 : row - 1;
  tempo_ = song::tempoOfRow(row);
  controls_.tempoLabel->setText(QString::number(tempo_));
}

void F_make_rhythm::stepCount(Qt::MouseButton button) {
  const int count = count_;
  const int* first = std::begin(kCounts);
  const int* last = std::end(kCounts);
  int next;
  // A count read from a damaged slot lies off the cycle; it steps to the
  // nearest count of the cycle in the button's direction.
  if (button == Qt::LeftButton) {
    const int* above = std::upper_bound(first, last, count);
    next = above == last ? *first : *above;
  } else {
    const int* below = std::lower_bound(first, last, count);
    next = below == first ? *(last - 1) : *(below - 1);
  }
  showCount(next);
}

void F_make_rhythm::showCount(int count) {
  count_ = count;
  controls_.countLabel->setText(QString::number(count));
}

void F_make_rhythm::vbWheelPlus() {
  grid_.wheelPlus();
  showGrid();
}

void F_make_rhythm::vbWheelMinus() {
  grid_.wheelMinus();
  showGrid();
}

void F_make_rhythm::setEditorControlsEnabled(bool enabled) {
  for (int i = 0; i < kSteps; ++i) {
    controls_.boxes[i]->setEnabled(enabled);
    controls_.cells[i]->setEnabled(enabled);
  }
  for (int k = 0; k < kSlots; ++k) {
    controls_.slotNumbers[k]->setEnabled(enabled);
    controls_.slotNames[k]->setEnabled(enabled);
  }
  controls_.name->setEnabled(enabled);
  controls_.reset->setEnabled(enabled);
  controls_.close->setEnabled(enabled);
  controls_.tempoLabel->setEnabled(enabled);
  controls_.countLabel->setEnabled(enabled);
}

void F_make_rhythm::LockEditorControls() {
  setEditorControlsEnabled(false);
  controls_.read->setEnabled(false);
  controls_.reg->setEnabled(false);
  controls_.delete_->setEnabled(false);
}

void F_make_rhythm::UnlockEditorControls() {
  setEditorControlsEnabled(true);
  applySlotRule();
}

void F_make_rhythm::StartPreview() {
  previewing_ = true;
  controls_.play->setText(QString::fromUtf8(kPlayingCaption));
  const StepValues values = grid_.BuildStepValues();
  LockEditorControls();
  preview_.start(values, count_, tempo_, clock_.nowMs());
  previewDriver_.start();
}

void F_make_rhythm::StopPreview() {
  previewing_ = false;
  controls_.play->setText(QString::fromUtf8(kIdleCaption));
  preview_.stop();
  previewDriver_.stop();
  UnlockEditorControls();
  preview_.sendRelease();
}

void F_make_rhythm::showMarker(int step) {
  controls_.markers[static_cast<size_t>(step)]->show();
}

void F_make_rhythm::hideMarker(int step) {
  controls_.markers[static_cast<size_t>(step)]->hide();
}

void F_make_rhythm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  installWheelHook();
}

void F_make_rhythm::closeEvent(QCloseEvent* event) {
  // Unsaved work is asked about; then a running preview ends and the chord
  // is released whether or not one ran.
  if (!mayClose()) {
    event->ignore();
    return;
  }
  if (preview_.running()) preview_.abandon();
  previewDriver_.stop();
  preview_.sendRelease();
  removeWheelHook();
  QDialog::closeEvent(event);
}

void F_make_rhythm::keyPressEvent(QKeyEvent* event) {
  // Escape closes the window as its close button does, asking first about
  // unsaved work (a dialog's own Escape would hide it without that).
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

void F_make_rhythm::installWheelHook() {
  if (hookedWindow_) return;
  // The native window sees every wheel event once, before it goes to the
  // control under the pointer, whichever control has the focus.
  hookedWindow_ = windowHandle();
  if (hookedWindow_) hookedWindow_->installEventFilter(this);
}

void F_make_rhythm::removeWheelHook() {
  if (hookedWindow_) hookedWindow_->removeEventFilter(this);
  hookedWindow_ = nullptr;
}

bool F_make_rhythm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched == hookedWindow_) {
    // Behind a message box of its own the window takes no input.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) {
      const int turn = wheelTurn(*static_cast<QWheelEvent*>(event));
      if (turn > 0)
        vbWheelPlus();
      else if (turn < 0)
        vbWheelMinus();
    }
  }
  // The event goes on to the controls unchanged.
  return QDialog::eventFilter(watched, event);
}

}  // namespace kov::gui
