#include "main_window/settings_panel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QWidget>
#include <algorithm>

#include "gui_support/fonts.h"
#include "gui_support/qt_list_box.h"
#include "main_window/controls.h"
#include "patterns/pattern_file.h"
#include "platform/catalogue.h"
#include "song/song_lists.h"
#include "song/tempo_table.h"

namespace kov::gui {

// Typing may make the title at most 20 characters long; a longer title set
// by the program (from a song file) is kept whole and can only shrink.
class TitleValidator : public QValidator {
 public:
  static constexpr int kTypedLength = 20;
  using QValidator::QValidator;
  void allow(qsizetype length) { limit_ = std::max<qsizetype>(kTypedLength, length); }
  State validate(QString& input, int&) const override {
    return input.size() <= limit_ ? Acceptable : Invalid;
  }

 private:
  qsizetype limit_ = kTypedLength;
};

QStringList tempoItems() {
  QStringList tempi;
  for (int row = 0; row < song::kTempoRows; ++row) tempi << QString::number(song::tempoOfRow(row));
  return tempi;
}

QStringList instrumentItems() {
  QStringList items;
  for (std::string_view name : song::kInstrumentNames) {
    items << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  }
  return items;
}

namespace {

// The titles of the example songs shipped with the program, shown in the
// catalogue's language; the files keep them as they are.
constexpr const char* kExampleTitles[] = {
    KOV_TR_NOOP("ExampleSong", "ブルース F"),
    KOV_TR_NOOP("ExampleSong", "ジャズ スタンダード風"),
    KOV_TR_NOOP("ExampleSong", "オンコード ポップ"),
    KOV_TR_NOOP("ExampleSong", "ツーファイブ練習"),
    KOV_TR_NOOP("ExampleSong", "ワルツ"),
};

QString shownTitleText(const std::string& title) {
  for (const char* example : kExampleTitles) {
    if (title == example) return QCoreApplication::translate("ExampleSong", example);
  }
  return QString::fromStdString(title);
}

QPushButton* placeButton(QWidget* form, const char* name, const QString& caption,
                         const QRect& rect) {
  auto* button = place<QPushButton>(form, name, rect);
  button->setText(caption);
  button->setFont(gothicFont(9));
  return button;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* form) : QObject(form) {
  placeHeader(form, "LL_speed", QCoreApplication::translate("SettingsPanel", "テンポ"),
              QRect(480, 8, 49, 17));
  tempo_ = placeList(form, "L_speed", QRect(480, 24, 49, 172), tempoItems());
  placeHeader(form, "LL_gakki", QCoreApplication::translate("SettingsPanel", "楽器"),
              QRect(536, 8, 153, 17));
  instrument_ = placeList(form, "L_gakki", QRect(536, 24, 153, 172), instrumentItems());
  placeHeader(form, "Lbl_rhythm",
              QCoreApplication::translate("SettingsPanel", "バッキングパターン"),
              QRect(696, 8, 161, 17));
  pattern_ = placeList(form, "L_rhythm", QRect(696, 24, 161, 124), {});
  pattern_->addRow(QCoreApplication::translate("PatternFile", patterns::kNoBackingName), 0);
  patternBox_ = std::make_unique<QtListBox>(*pattern_);

  placeHeader(form, "Label3", QCoreApplication::translate("SettingsPanel", "タイトル"),
              QRect(696, 192, 65, 17));
  title_ = place<QLineEdit>(form, "Tx_title", QRect(760, 192, 201, 18));
  title_->setFont(gothicFont(9));
  // The box holds what a song file holds and a chart is cut to.
  title_->setMaxLength(static_cast<int>(song::kMaxTitleUnits));
  titleValidator_ = new TitleValidator(title_);
  title_->setValidator(titleValidator_);
  // The box's own undo back to where it was shown is no typing.
  connect(title_, &QLineEdit::textEdited, this, [this] { typed_ = title_->isUndoAvailable(); });

  read_ = placeButton(form, "Cmd_read", QCoreApplication::translate("SettingsPanel", "読込"),
                      QRect(128, 136, 65, 33));
  save_ = placeButton(form, "Cmd_save", QCoreApplication::translate("SettingsPanel", "保存"),
                      QRect(200, 136, 65, 33));
  clear_ = placeButton(form, "Cmd_clr", QCoreApplication::translate("SettingsPanel", "クリア"),
                       QRect(272, 136, 65, 33));
  end_ = placeButton(form, "Cmd_end", QCoreApplication::translate("SettingsPanel", "終了"),
                     QRect(344, 136, 65, 33));

  placeHeader(form, "Lbl_fnl", QCoreApplication::translate("SettingsPanel", "ファイル名"),
              QRect(8, 176, 73, 25));
  placeLabel(form, QStringLiteral("LL_fn"), QString(), QRect(80, 176, 329, 25), Border::Single);
  fileName_ = placeLabel(form, QStringLiteral("Lbl_fn"), QString(), QRect(88, 176, 320, 25),
                         Border::None, Qt::AlignLeft | Qt::AlignVCenter);
  fileName_->setAutoFillBackground(false);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::showTitle(const std::string& title) {
  // Set before the text, which tells the window at once.
  shownTitle_ = title;
  shownText_ = shownTitleText(title);
  typed_ = false;
  titleValidator_->allow(shownText_.size());
  title_->setText(shownText_);
}

std::string SettingsPanel::title() const {
  const QString text = title_->text();
  if (typed_ || text != shownText_) return text.toStdString();
  return shownTitle_;
}

void SettingsPanel::showFileName(const std::string& path) {
  fileName_->setText(QString::fromStdString(path));
}

}  // namespace kov::gui
