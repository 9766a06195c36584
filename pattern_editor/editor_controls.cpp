#include "pattern_editor/editor_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui_support/fonts.h"
#include "pattern_editor/note_grid.h"
#include "pattern_editor/typed_length_validator.h"

namespace kov::gui {
namespace {

constexpr int kSlots = patterns::kSlots;
constexpr int kSteps = patterns::kSteps;
constexpr int kNameLength = 14;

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

}  // namespace

QColor noteColour(bool selected) {
  return selected ? QColor(255, 128, 128) : QColor(255, 192, 192);
}

EditorControls placeEditorControls(QWidget& form, int tempo, int count) {
  EditorControls c;
  QWidget* const owner = &form;
  for (int k = 0; k < kSlots; ++k) {
    const int left = 192 * (k / 10);
    const int top = 8 + 16 * (k % 10);
    auto* number = place(editorLabel(QString::number(k + 1), owner), arrayName("Lbl_ptno", k),
                         8 + left, top, 17, 17);
    setBordered(number);
    number->setAlignment(Qt::AlignCenter);
    c.slotNumbers[k] = number;
    auto* name = place(editorLabel({}, owner), arrayName("Lbl_ptnm", k), 24 + left, top, 177, 17);
    setBordered(name);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.slotNames[k] = name;
  }

  c.readNo = place(new QLabel(owner), QStringLiteral("Lbl_readno"), 8, 176, 41, 33);
  setBordered(c.readNo);
  c.readNo->setAlignment(Qt::AlignCenter);
  c.readNo->setFont(gothicFont(21.75));

  auto* nameCaption =
      place(new QLabel(QCoreApplication::translate("F_make_rhythm", "パターン名"), owner),
            QStringLiteral("Lbl_ptnml"), 48, 176, 177, 17);
  setBordered(nameCaption);
  nameCaption->setAlignment(Qt::AlignCenter);

  // Created before every other control that takes the focus: first in tab order.
  c.name = place(new QLineEdit(owner), QStringLiteral("Tx_ptnm"), 48, 192, 177, 18);
  c.name->setValidator(new TypedLengthValidator(*c.name, kNameLength));

  auto button = [owner](const char* name, const QString& caption, int left, int width) {
    auto* b = place(new QPushButton(caption, owner), QLatin1String(name), left, 176, width, 33);
    // Return in the name box must not press a button.
    b->setAutoDefault(false);
    return b;
  };
  c.read = button("Cmd_read", QCoreApplication::translate("F_make_rhythm", "読込"), 232, 57);
  c.reg = button("Cmd_reg", QCoreApplication::translate("F_make_rhythm", "登録"), 296, 57);
  c.delete_ = button("Cmd_delete", QCoreApplication::translate("F_make_rhythm", "消去"), 360, 57);
  c.reset = button("Cmd_reset", QCoreApplication::translate("F_make_rhythm", "クリア"), 424, 57);
  c.read->setEnabled(false);
  c.reg->setEnabled(false);
  c.delete_->setEnabled(false);

  // The captions stand centred in their places, clear of the value boxes
  // beside them whatever the language's word.
  place(new QLabel(QCoreApplication::translate("F_make_rhythm", "ﾃﾝﾎﾟ"), owner),
        QStringLiteral("Label4"), 488, 176, 41, 17)
      ->setAlignment(Qt::AlignCenter);
  c.tempoLabel = place(editorLabel(QString::number(tempo), owner), QStringLiteral("L_tempo"), 528,
                       176, 33, 17);
  setBordered(c.tempoLabel);
  c.tempoLabel->setAlignment(Qt::AlignCenter);
  place(new QLabel(QCoreApplication::translate("F_make_rhythm", "ｶｳﾝﾄ"), owner),
        QStringLiteral("Label5"), 560, 176, 41, 17)
      ->setAlignment(Qt::AlignCenter);
  c.countLabel = place(editorLabel(QString::number(count), owner), QStringLiteral("L_stick"), 600,
                       176, 33, 17);
  setBordered(c.countLabel);
  c.countLabel->setAlignment(Qt::AlignCenter);

  c.halfBeat = place(
      new QCheckBox(QCoreApplication::translate("F_make_rhythm", "半拍先のコードを弾く"), owner),
      QStringLiteral("Ch_hanpaku"), 488, 194, 145, 17);

  c.play = place(new SidewaysButton(QString::fromUtf8(kIdleCaption), owner),
                 QStringLiteral("Cmd_play"), 640, 176, 73, 33);
  c.play->setAutoDefault(false);
  c.close = button("Cmd_close", QCoreApplication::translate("F_make_rhythm", "閉じる"), 720, 57);

  const QString bars[] = {QCoreApplication::translate("F_make_rhythm", "1小節目"),
                          QCoreApplication::translate("F_make_rhythm", "2小節目")};
  for (int b = 0; b < 2; ++b) {
    auto* bar = place(new QLabel(bars[b], owner), arrayName("Label3", b),
                      kGridLeft + kStepPixels * 48 * b, 216, 385, 17);
    setBordered(bar);
    bar->setAlignment(Qt::AlignCenter);
  }
  c.setInfo = place(new QLabel(QString::fromUtf8(kLengthMode), owner), QStringLiteral("l_setinfo"),
                    16, 218, 41, 17);

  for (int i = 0; i < kSteps; ++i) {
    auto* cell = place(editorLabel({}, owner), arrayName("notew", i), kGridLeft + kStepPixels * i,
                       kCellTop, kCellWidth, kCellHeight);
    setBordered(cell);
    c.cells[i] = cell;
  }

  const char* const quarters[] = {"1/4", "2/4", "3/4", "4/4"};
  for (int q = 0; q < 8; ++q) {
    auto* ruler = place(new QLabel(QString::fromUtf8(quarters[q % 4]), owner),
                        arrayName("Label2", q), kGridLeft + kStepPixels * 12 * q, 296, 97, 17);
    setBordered(ruler);
  }
  const char* const thirds[] = {"1/3", "2/3", "3/3"};
  for (int t = 0; t < 6; ++t) {
    auto* ruler = place(new QLabel(QString::fromUtf8(thirds[t % 3]), owner), arrayName("Label1", t),
                        kGridLeft + kStepPixels * 16 * t, 312, 129, 17);
    setBordered(ruler);
  }

  // Note boxes above the cells, markers above everything.
  for (int i = 0; i < kSteps; ++i) {
    auto* box = place(editorLabel({}, owner), arrayName("note", i), kGridLeft + kStepPixels * i,
                      kCellTop, kCellWidth, kCellHeight);
    setBordered(box);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, noteColour(false));
    box->setPalette(palette);
    box->hide();
    c.boxes[i] = box;
  }
  for (int i = 0; i < kSteps; ++i) {
    auto* marker = place(new QLabel(QStringLiteral("▲"), owner), arrayName("note_pos", i),
                         kGridLeft + kStepPixels * i, 286, 9, 9);
    marker->setFont(gothicFont(8.25));
    marker->setAlignment(Qt::AlignCenter);
    marker->hide();
    c.markers[i] = marker;
  }
  return c;
}

}  // namespace kov::gui
