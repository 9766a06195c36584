#include "main_window/entry_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QWidget>
#include <algorithm>

#include "gui_support/fonts.h"
#include "harmony/note_names.h"
#include "main_window/controls.h"

namespace kov::gui {
namespace {

template <size_t N>
QStringList items(const std::array<std::string_view, N>& texts) {
  QStringList list;
  for (std::string_view text : texts) list << QString::fromUtf8(text.data(), text.size());
  return list;
}

QStringList pitchItems(bool relative) {
  return items(harmony::pitchCaptions(relative));
}

QStringList bassItems(bool relative) {
  return QStringList{QString()} + pitchItems(relative);
}

struct ListPlace {
  const char* header;
  const char* headerCaption;
  const char* name;
  int left;
  int width;
  int height;
};

constexpr std::array<ListPlace, EntryPanel::kFields> kPlaces = {{
    {"LL_pos", QT_TRANSLATE_NOOP("EntryPanel", "ルート音"), "L_pos", 64, 57, 148},
    {"LL_3d", QT_TRANSLATE_NOOP("EntryPanel", "3度"), "L_3d", 120, 49, 64},
    {"LL_5d", QT_TRANSLATE_NOOP("EntryPanel", "5度"), "L_5d", 168, 49, 40},
    {"LL_7d", QT_TRANSLATE_NOOP("EntryPanel", "7度"), "L_7d", 216, 49, 52},
    {"LL_9d", QT_TRANSLATE_NOOP("EntryPanel", "9度"), "L_9d", 264, 49, 52},
    {"LL_11d", QT_TRANSLATE_NOOP("EntryPanel", "11度"), "L_11d", 312, 49, 40},
    {"LL_13d", QT_TRANSLATE_NOOP("EntryPanel", "13度"), "L_13d", 360, 49, 40},
    {"LL_base", QT_TRANSLATE_NOOP("EntryPanel", "OnｺｰﾄﾞB"), "L_base", 416, 57, 160},
}};

QStringList fieldItems(EntryPanel::Field field) {
  switch (field) {
    case EntryPanel::Root:
      return pitchItems(false);
    case EntryPanel::Third:
      return items(harmony::kThirdItems);
    case EntryPanel::Fifth:
      return items(harmony::kFifthItems);
    case EntryPanel::Seventh:
      return items(harmony::kSeventhItems);
    case EntryPanel::Ninth:
      return items(harmony::kNinthItems);
    case EntryPanel::Eleventh:
      return items(harmony::kEleventhItems);
    case EntryPanel::Thirteenth:
      return items(harmony::kThirteenthItems);
    case EntryPanel::Bass:
    case EntryPanel::kFields:
      break;
  }
  return bassItems(false);
}

// The notation toggles' captions come from the harmony core, which has no
// catalogue of its own; these are its four texts.
[[maybe_unused]] constexpr const char* kNotationCaptions[] = {
    QT_TRANSLATE_NOOP("Notation", "半音は♯で表示"), QT_TRANSLATE_NOOP("Notation", "半音は♭で表示"),
    QT_TRANSLATE_NOOP("Notation", "絶対音程で表示"),
    QT_TRANSLATE_NOOP("Notation", "相対音程で表示")};

QString notationCaption(std::string_view caption) {
  return QCoreApplication::translate("Notation", std::string(caption).c_str());
}

ClickLabel* placeToggle(QWidget* form, const char* name, std::string_view caption,
                        const QRect& rect, const char* tag) {
  auto* toggle = placeLabel(form, QString::fromUtf8(name), notationCaption(caption), rect,
                            Border::Single, Qt::AlignCenter);
  toggle->setFont(gothicFont(9.75));
  toggle->setTag(QString::fromUtf8(tag));
  return toggle;
}

}  // namespace

EntryPanel::EntryPanel(QWidget* form) : QObject(form) {
  placeHeader(form, "LL_key", QCoreApplication::translate("EntryPanel", "キー"),
              QRect(8, 8, 49, 17));
  key_ = placeList(form, "L_key", QRect(8, 24, 49, 148), pitchItems(false));
  key_->setEnabled(false);
  connect(key_, &SelectorList::chosen, this, &EntryPanel::keyChosen);

  for (int f = 0; f < kFields; ++f) {
    const ListPlace& p = kPlaces[f];
    placeHeader(form, p.header, QCoreApplication::translate("EntryPanel", p.headerCaption),
                QRect(p.left, 8, p.width, 17));
    lists_[f] = placeList(form, p.name, QRect(p.left, 24, p.width, p.height),
                          fieldItems(static_cast<Field>(f)));
    connect(lists_[f], &SelectorList::chosen, this,
            [this, f](int row) { Q_EMIT chordListChosen(static_cast<Field>(f), row); });
  }

  relative_ = place<QCheckBox>(form, "Ch_pos", QRect(184, 88, 169, 17));
  relative_->setText(QCoreApplication::translate("EntryPanel", "ルート音を相対音程で指定"));
  relative_->setFont(gothicFont(9));
  connect(relative_, &QCheckBox::toggled, this, &EntryPanel::relativeToggled);

  soutai_ =
      placeToggle(form, "Lbl_soutai", harmony::soutaiCaption(true), QRect(128, 112, 137, 17), "1");
  soutai_->setEnabled(false);
  connect(soutai_, &ClickLabel::clicked, this, &EntryPanel::soutaiClicked);
  hanon_ =
      placeToggle(form, "Lbl_hanon", harmony::hanonCaption(false), QRect(272, 112, 137, 17), "0");
  connect(hanon_, &ClickLabel::clicked, this, &EntryPanel::hanonClicked);
}

harmony::ChordCell EntryPanel::withChoice(harmony::ChordCell chord, Field field, int row) {
  std::array<uint8_t, kFields> bytes = chord.bytes();
  const int value = field == Root ? row + 1 : row;
  bytes[static_cast<size_t>(field)] = static_cast<uint8_t>(std::max(value, 0));
  return harmony::ChordCell::fromBytes(bytes);
}

bool EntryPanel::selectFirstMissing() {
  for (SelectorList* list : lists_) {
    if (list->selectedRow() < 0 && list->count() > 0) {
      list->selectRow(0);
      return true;
    }
  }
  return false;
}

void EntryPanel::relistPitchSelectors(bool relative) {
  lists_[Root]->setItems(pitchItems(relative));
  SelectorList* bass = lists_[Bass];
  const int kept = bass->selectedRow();
  bass->setItems(bassItems(relative));
  bass->selectRow(kept);
}

void EntryPanel::applyThirdGreying(int third) {
  const bool usable = third != 3 && third != 4;
  for (Field f : {Fifth, Seventh, Ninth, Eleventh, Thirteenth}) lists_[f]->setEnabled(usable);
}

void EntryPanel::showNotation(const EntryState& state) {
  hanon_->setTag(state.sharps ? QStringLiteral("1") : QStringLiteral("0"));
  hanon_->setText(notationCaption(harmony::hanonCaption(state.sharps)));
  soutai_->setTag(state.roman ? QStringLiteral("1") : QStringLiteral("0"));
  soutai_->setText(notationCaption(harmony::soutaiCaption(state.roman)));
}

}  // namespace kov::gui
