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

#include "gui_support/click_label.h"
#include "gui_support/fonts.h"
#include "pattern_editor/typed_length_validator.h"
#include "patterns/pattern_file.h"

namespace kov::gui {
namespace {

constexpr int kSlots = patterns::kSlots;
constexpr int kSteps = patterns::kSteps;
constexpr int kNameLength = 14;
constexpr int kCounts[] = {2, 3, 4, 6, 8, 12};

const char* const kLengthMode = "←→";
const char* const kHeightMode = "↑↓";
const char* const kIdleCaption = "▼";
const char* const kPlayingCaption = "■";

QColor noteColour(bool selected) {
  return selected ? QColor(255, 128, 128) : QColor(255, 192, 192);
}

// The name of slot k as the window shows it.
QString slotName(const patterns::PatternBank& bank, int k) {
  return QString::fromStdString(patterns::shownName(k, bank.slots[k].name));
}

QString arrayName(const char* name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <class Widget>
Widget* place(Widget* widget, const QString& name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The editor's labels tell a double-click apart: on a note box it deletes
// the note, and its second click must not create or press one.
ClickLabel* editorLabel(const QString& text, QWidget* parent) {
  auto* label = new ClickLabel(text, parent);
  label->setReportsDoubleClicks(true);
  return label;
}

void setBordered(QLabel* label) {
  label->setFrameShape(QFrame::Box);
  label->setFrameShadow(QFrame::Plain);
  label->setLineWidth(1);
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

  buildControls();
  connectControls();
  for (int k = 0; k < kSlots; ++k) slotNames_[k]->setText(slotName(bank_, k));
  showGrid();
  name_->setFocus();
}

F_make_rhythm::~F_make_rhythm() {
  previewDriver_.stop();
  removeWheelHook();
}

void F_make_rhythm::buildControls() {
  for (int k = 0; k < kSlots; ++k) {
    const int left = 192 * (k / 10);
    const int top = 8 + 16 * (k % 10);
    auto* number = place(editorLabel(QString::number(k + 1), this), arrayName("Lbl_ptno", k),
                         8 + left, top, 17, 17);
    setBordered(number);
    number->setAlignment(Qt::AlignCenter);
    slotNumbers_[k] = number;
    auto* name = place(editorLabel({}, this), arrayName("Lbl_ptnm", k), 24 + left, top, 177, 17);
    setBordered(name);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    slotNames_[k] = name;
  }

  readNo_ = place(new QLabel(this), QStringLiteral("Lbl_readno"), 8, 176, 41, 33);
  setBordered(readNo_);
  readNo_->setAlignment(Qt::AlignCenter);
  readNo_->setFont(gothicFont(21.75));

  auto* nameCaption =
      place(new QLabel(QCoreApplication::translate("F_make_rhythm", "パターン名"), this),
            QStringLiteral("Lbl_ptnml"), 48, 176, 177, 17);
  setBordered(nameCaption);
  nameCaption->setAlignment(Qt::AlignCenter);

  // Created before every other control that takes the focus: first in tab order.
  name_ = place(new QLineEdit(this), QStringLiteral("Tx_ptnm"), 48, 192, 177, 18);
  name_->setValidator(new TypedLengthValidator(*name_, kNameLength));

  auto button = [this](const char* name, const QString& caption, int left, int width) {
    auto* b = place(new QPushButton(caption, this), QLatin1String(name), left, 176, width, 33);
    // Return in the name box must not press a button.
    b->setAutoDefault(false);
    return b;
  };
  read_ = button("Cmd_read", QCoreApplication::translate("F_make_rhythm", "読込"), 232, 57);
  reg_ = button("Cmd_reg", QCoreApplication::translate("F_make_rhythm", "登録"), 296, 57);
  delete_ = button("Cmd_delete", QCoreApplication::translate("F_make_rhythm", "消去"), 360, 57);
  reset_ = button("Cmd_reset", QCoreApplication::translate("F_make_rhythm", "クリア"), 424, 57);
  read_->setEnabled(false);
  reg_->setEnabled(false);
  delete_->setEnabled(false);

  place(new QLabel(QCoreApplication::translate("F_make_rhythm", "ﾃﾝﾎﾟ"), this),
        QStringLiteral("Label4"), 488, 176, 41, 17);
  tempoLabel_ = place(editorLabel(QString::number(tempo_), this), QStringLiteral("L_tempo"), 528,
                      176, 33, 17);
  setBordered(tempoLabel_);
  tempoLabel_->setAlignment(Qt::AlignCenter);
  place(new QLabel(QCoreApplication::translate("F_make_rhythm", "ｶｳﾝﾄ"), this),
        QStringLiteral("Label5"), 560, 176, 41, 17);
  countLabel_ = place(editorLabel(QString::number(count_), this), QStringLiteral("L_stick"), 600,
                      176, 33, 17);
  setBordered(countLabel_);
  countLabel_->setAlignment(Qt::AlignCenter);

  halfBeat_ = place(
      new QCheckBox(QCoreApplication::translate("F_make_rhythm", "半拍先のコードを弾く"), this),
      QStringLiteral("Ch_hanpaku"), 488, 194, 145, 17);

  play_ = place(new SidewaysButton(QString::fromUtf8(kIdleCaption), this),
                QStringLiteral("Cmd_play"), 640, 176, 73, 33);
  play_->setAutoDefault(false);
  close_ = button("Cmd_close", QCoreApplication::translate("F_make_rhythm", "閉じる"), 720, 57);

  const QString bars[] = {QCoreApplication::translate("F_make_rhythm", "1小節目"),
                          QCoreApplication::translate("F_make_rhythm", "2小節目")};
  for (int b = 0; b < 2; ++b) {
    auto* bar = place(new QLabel(bars[b], this), arrayName("Label3", b),
                      kGridLeft + kStepPixels * 48 * b, 216, 385, 17);
    setBordered(bar);
    bar->setAlignment(Qt::AlignCenter);
  }
  setInfo_ = place(new QLabel(QString::fromUtf8(kLengthMode), this), QStringLiteral("l_setinfo"),
                   16, 218, 41, 17);

  for (int i = 0; i < kSteps; ++i) {
    auto* cell = place(editorLabel({}, this), arrayName("notew", i), kGridLeft + kStepPixels * i,
                       kCellTop, kCellWidth, kCellHeight);
    setBordered(cell);
    cells_[i] = cell;
  }

  const char* const quarters[] = {"1/4", "2/4", "3/4", "4/4"};
  for (int q = 0; q < 8; ++q) {
    auto* ruler = place(new QLabel(QString::fromUtf8(quarters[q % 4]), this),
                        arrayName("Label2", q), kGridLeft + kStepPixels * 12 * q, 296, 97, 17);
    setBordered(ruler);
  }
  const char* const thirds[] = {"1/3", "2/3", "3/3"};
  for (int t = 0; t < 6; ++t) {
    auto* ruler = place(new QLabel(QString::fromUtf8(thirds[t % 3]), this), arrayName("Label1", t),
                        kGridLeft + kStepPixels * 16 * t, 312, 129, 17);
    setBordered(ruler);
  }

  // Note boxes above the cells, markers above everything.
  for (int i = 0; i < kSteps; ++i) {
    auto* box = place(editorLabel({}, this), arrayName("note", i), kGridLeft + kStepPixels * i,
                      kCellTop, kCellWidth, kCellHeight);
    setBordered(box);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, noteColour(false));
    box->setPalette(palette);
    box->hide();
    boxes_[i] = box;
  }
  for (int i = 0; i < kSteps; ++i) {
    auto* marker = place(new QLabel(QStringLiteral("▲"), this), arrayName("note_pos", i),
                         kGridLeft + kStepPixels * i, 286, 9, 9);
    marker->setFont(gothicFont(8.25));
    marker->setAlignment(Qt::AlignCenter);
    marker->hide();
    markers_[i] = marker;
  }
}

void F_make_rhythm::connectControls() {
  for (int k = 0; k < kSlots; ++k) {
    connect(slotNumbers_[k], &ClickLabel::clicked, this, [this, k] { selectSlot(k); });
    connect(slotNames_[k], &ClickLabel::clicked, this, [this, k] { selectSlot(k); });
  }
  connect(read_, &QPushButton::clicked, this, &F_make_rhythm::ReadSlotIntoEditor);
  connect(reg_, &QPushButton::clicked, this, &F_make_rhythm::registerPattern);
  connect(delete_, &QPushButton::clicked, this, &F_make_rhythm::deletePattern);
  connect(reset_, &QPushButton::clicked, this, &F_make_rhythm::ClearEditorPattern);
  connect(close_, &QPushButton::clicked, this, &F_make_rhythm::close);
  connect(play_, &QPushButton::clicked, this, [this] {
    if (!previewing_)
      StartPreview();
    else
      StopPreview();
  });
  connect(tempoLabel_, &ClickLabel::released, this, &F_make_rhythm::stepTempo);
  connect(countLabel_, &ClickLabel::released, this, &F_make_rhythm::stepCount);
  for (int i = 0; i < kSteps; ++i) {
    connect(cells_[i], &ClickLabel::clicked, this, [this, i] {
      if (grid_.createNote(i)) showGrid();
    });
    connect(boxes_[i], &ClickLabel::pressed, this, [this, i](Qt::MouseButton button) {
      if (button != Qt::LeftButton) return;
      grid_.pressNote(i);
      showGrid();
    });
    connect(boxes_[i], &ClickLabel::doubleClicked, this, [this, i] {
      grid_.deleteNote(i);
      showGrid();
    });
  }
}

void F_make_rhythm::showGrid() {
  for (int i = 0; i < kSteps; ++i) {
    const NoteBox& box = grid_.box(i);
    ClickLabel* widget = boxes_[i];
    widget->setGeometry(box.left, box.top, box.width, box.height);
    const QColor colour = noteColour(box.selected);
    if (widget->palette().color(QPalette::Window) != colour) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::Window, colour);
      widget->setPalette(palette);
    }
    widget->setVisible(box.visible);
  }
  setInfo_->setText(
      QString::fromUtf8(grid_.editMode() == EditMode::Length ? kLengthMode : kHeightMode));
}

void F_make_rhythm::highlightSlot(int slot) {
  // The chosen slot's number and name in the system's selection colours, so
  // that the user sees where registering writes; the others transparent.
  for (int k = 0; k < kSlots; ++k) {
    for (QLabel* label :
         {static_cast<QLabel*>(slotNumbers_[k]), static_cast<QLabel*>(slotNames_[k])}) {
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
    read_->setEnabled(false);
    reg_->setEnabled(false);
    delete_->setEnabled(false);
    return;
  }
  const bool named = !bank_.slots[*targetSlot_].name.empty();
  read_->setEnabled(named);
  delete_->setEnabled(named);
  reg_->setEnabled(true);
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
  name_->setText(slotName(bank_, k));
  showCount(slot.count);
  readNo_->setText(QString::number(k + 1));
  grid_.readSlot(slot);
  halfBeat_->setChecked(slot.halfBeatAhead);
  showGrid();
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
  const std::string name = name_->text().toStdString();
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

  slotNames_[k]->setText(name_->text());
  slot.name = name;
  slot.wrapsAround = grid_.pattern().wrapsAround;
  slot.halfBeatAhead = halfBeat_->isChecked();
  slot.count = static_cast<uint8_t>(count_);
  applySlotRule();
  slot.steps = grid_.BuildStepValues();
  readNo_->setText(QString::number(k + 1));
  saveBank();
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
  slotNames_[k]->clear();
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
  readNo_->clear();
  name_->clear();
  showGrid();
}

void F_make_rhythm::saveBank() {
  const patterns::PatternFileResult result =
      patterns::SavePatternBank(bank_, patternList_, bankPath_);
  if (!result.ok()) prompter_.message(result.message);
}

void F_make_rhythm::stepTempo(Qt::MouseButton button) {
  if (button == Qt::LeftButton)
    tempo_ = tempo_ >= 300 ? 50 : tempo_ + 50;
  else
    tempo_ = tempo_ <= 50 ? 300 : tempo_ - 50;
  tempoLabel_->setText(QString::number(tempo_));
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
  countLabel_->setText(QString::number(count));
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
    boxes_[i]->setEnabled(enabled);
    cells_[i]->setEnabled(enabled);
  }
  for (int k = 0; k < kSlots; ++k) {
    slotNumbers_[k]->setEnabled(enabled);
    slotNames_[k]->setEnabled(enabled);
  }
  name_->setEnabled(enabled);
  reset_->setEnabled(enabled);
  close_->setEnabled(enabled);
  tempoLabel_->setEnabled(enabled);
  countLabel_->setEnabled(enabled);
}

void F_make_rhythm::LockEditorControls() {
  setEditorControlsEnabled(false);
  read_->setEnabled(false);
  reg_->setEnabled(false);
  delete_->setEnabled(false);
}

void F_make_rhythm::UnlockEditorControls() {
  setEditorControlsEnabled(true);
  applySlotRule();
}

void F_make_rhythm::StartPreview() {
  previewing_ = true;
  play_->setText(QString::fromUtf8(kPlayingCaption));
  const StepValues values = grid_.BuildStepValues();
  LockEditorControls();
  preview_.start(values, count_, tempo_, clock_.nowMs());
  previewDriver_.start();
}

void F_make_rhythm::StopPreview() {
  previewing_ = false;
  play_->setText(QString::fromUtf8(kIdleCaption));
  preview_.stop();
  previewDriver_.stop();
  UnlockEditorControls();
  preview_.sendRelease();
}

void F_make_rhythm::showMarker(int step) {
  markers_[static_cast<size_t>(step)]->show();
}

void F_make_rhythm::hideMarker(int step) {
  markers_[static_cast<size_t>(step)]->hide();
}

void F_make_rhythm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  installWheelHook();
}

void F_make_rhythm::closeEvent(QCloseEvent* event) {
  // Nothing is asked or saved; a running preview ends and the chord is
  // released whether or not one ran.
  if (preview_.running()) preview_.abandon();
  previewDriver_.stop();
  preview_.sendRelease();
  removeWheelHook();
  QDialog::closeEvent(event);
}

void F_make_rhythm::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Escape closes nothing.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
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
