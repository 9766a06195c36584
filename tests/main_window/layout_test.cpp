// The window as it stands after start-up: layout, captions, list items,
// fonts and the state the start-up sequence leaves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>

#include "patterns/pattern_file.h"
#include "window_harness.h"

namespace kov::test {
namespace {

struct Place {
  const char* name;
  int left, top, width, height;
  const char* caption;  // nullptr: not a caption to compare
};

// The controls of the window's layout tables.
constexpr Place kLayout[] = {
    {"LL_key", 8, 8, 49, 17, "キー"},
    {"L_key", 8, 24, 49, 148, nullptr},
    {"LL_pos", 64, 8, 57, 17, "ルート音"},
    {"L_pos", 64, 24, 57, 148, nullptr},
    {"LL_3d", 120, 8, 49, 17, "3度"},
    {"L_3d", 120, 24, 49, 64, nullptr},
    {"LL_5d", 168, 8, 49, 17, "5度"},
    {"L_5d", 168, 24, 49, 40, nullptr},
    {"LL_7d", 216, 8, 49, 17, "7度"},
    {"L_7d", 216, 24, 49, 52, nullptr},
    {"LL_9d", 264, 8, 49, 17, "9度"},
    {"L_9d", 264, 24, 49, 52, nullptr},
    {"LL_11d", 312, 8, 49, 17, "11度"},
    {"L_11d", 312, 24, 49, 40, nullptr},
    {"LL_13d", 360, 8, 49, 17, "13度"},
    {"L_13d", 360, 24, 49, 40, nullptr},
    {"LL_base", 416, 8, 57, 17, "OnｺｰﾄﾞB"},
    {"L_base", 416, 24, 57, 160, nullptr},
    {"Ch_pos", 184, 88, 169, 17, "ルート音を相対音程で指定"},
    {"Lbl_soutai", 128, 112, 137, 17, "絶対音程で表示"},
    {"Lbl_hanon", 272, 112, 137, 17, "半音は♯で表示"},
    {"LL_speed", 480, 8, 49, 17, "テンポ"},
    {"L_speed", 480, 24, 49, 172, nullptr},
    {"LL_gakki", 536, 8, 153, 17, "楽器"},
    {"L_gakki", 536, 24, 153, 172, nullptr},
    {"Lbl_rhythm", 696, 8, 161, 17, "バッキングパターン"},
    {"L_rhythm", 696, 24, 161, 124, nullptr},
    {"Label3", 696, 192, 65, 17, "タイトル"},
    {"Tx_title", 760, 192, 201, 18, ""},
    {"Cmd_read", 128, 136, 65, 33, "読込"},
    {"Cmd_save", 200, 136, 65, 33, "保存"},
    {"Cmd_clr", 272, 136, 65, 33, "クリア"},
    {"Cmd_end", 344, 136, 65, 33, "終了"},
    {"Lbl_fnl", 8, 176, 73, 25, "ファイル名"},
    {"LL_fn", 80, 176, 329, 25, ""},
    {"Lbl_fn", 88, 176, 320, 25, ""},
    {"Cmd_make", 864, 8, 97, 33, "パターン作成"},
    {"Cmd_start", 696, 152, 209, 33, "▼"},
    {"Cmd_pause", 912, 152, 49, 33, "∥"},
    {"Lbl_lastl", 864, 48, 81, 17, "END位置"},
    {"Lbl_last", 944, 48, 17, 17, "72"},
    {"Lbl_introl", 864, 64, 81, 17, "ｲﾝﾄﾛ小節数"},
    {"Lbl_intro", 944, 64, 17, 17, "0"},
    {"Lbl_endil", 864, 80, 81, 17, "ｴﾝﾃﾞ小節数"},
    {"Lbl_endi", 944, 80, 17, 17, "0"},
    {"Label19", 864, 96, 49, 17, "演奏"},
    {"Label11", 912, 96, 49, 17, "ｶｳﾝﾄ"},
    {"Lbl_froml", 864, 112, 33, 17, "開始"},
    {"Lbl_from", 896, 112, 17, 17, "1"},
    {"Lbl_stick", 912, 112, 49, 17, "曲前"},
    {"Lbl_tol", 864, 128, 33, 17, "終了"},
    {"Lbl_to", 896, 128, 17, 17, "72"},
    {"Lbl_chol", 912, 128, 33, 17, "ｺｰﾗｽ"},
    {"Lbl_cho", 944, 128, 17, 17, "3"},
    {"Lbl_chocnt", 848, 216, 113, 41, "0"},
    {"Shape1", 8, 208, 681, 49, nullptr},
    {"L_cdname_0", 8, 212, 681, 50, "C"},
    {"Lbl_p1_0", 696, 216, 49, 41, "P1"},
    {"Lbl_p1_1", 744, 216, 49, 41, "P2"},
    {"Lbl_p1_2", 792, 216, 49, 41, "P3"},
};

QString captionOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return {};
}

QStringList rows(const gui::SelectorList* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

TEST(MainWindowLayout, EveryControlAtItsPlaceWithItsCaption) {
  WindowHarness h;
  for (const Place& p : kLayout) {
    SCOPED_TRACE(p.name);
    QWidget* widget = h.find<QWidget>(QString::fromUtf8(p.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(p.left, p.top, p.width, p.height));
    if (p.caption) {
      EXPECT_EQ(captionOf(widget).toStdString(), p.caption);
    }
  }
}

TEST(MainWindowLayout, ChartControlArraysFollowTheirGeometry) {
  WindowHarness h;
  for (int i = 0; i < 96; ++i) {
    const int column = (i / 4) % 4, row = i / 16, beat = i % 4;
    EXPECT_EQ(h.cell(i)->geometry(), QRect(40 + 232 * column, 264 + 64 * row + 16 * beat, 225, 17))
        << "cell " << i;
  }
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(h.label(QStringLiteral("Lbl_sho_%1").arg(r))->geometry(),
              QRect(8, 264 + 64 * r, 25, 65));
  }
  for (int k = 0; k < 5; ++k) {
    gui::ClickLabel* strip = h.label(QStringLiteral("L_cdname_%1").arg(k));
    EXPECT_EQ(strip->geometry(), QRect(8, 212, 681, 50));
    EXPECT_EQ(strip->isVisible(), k == 0) << "strip row " << k;
  }
}

TEST(MainWindowLayout, FixedWindowWithoutMinimiseOrMaximise) {
  WindowHarness h;
  EXPECT_EQ(h.window->objectName(), QStringLiteral("F_main"));
  EXPECT_EQ(h.window->windowTitle(), QStringLiteral("KOV1.04"));
  EXPECT_EQ(h.window->size(), QSize(969, 657));
  EXPECT_EQ(h.window->minimumSize(), h.window->maximumSize());
  EXPECT_FALSE(h.window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(h.window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(h.window->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(MainWindowLayout, ListItems) {
  WindowHarness h;
  EXPECT_EQ(rows(h.list("L_key")), QStringList({"C", "Db(C#)", "D", "Eb(D#)", "E", "F", "Gb(F#)",
                                                "G", "Ab(G#)", "A", "Bb(A#)", "B"}));
  EXPECT_EQ(rows(h.list("L_pos")), rows(h.list("L_key")));
  EXPECT_EQ(rows(h.list("L_base")), QStringList{""} + rows(h.list("L_key")));
  EXPECT_EQ(rows(h.list("L_3d")), QStringList({"Major", "Minor", "sus4", "dim", "aug"}));
  EXPECT_EQ(rows(h.list("L_5d")), QStringList({"5", "-5", "+5"}));
  EXPECT_EQ(rows(h.list("L_7d")), QStringList({"", "7", "M7", "6"}));
  EXPECT_EQ(rows(h.list("L_9d")), QStringList({"", "9", "-9", "+9"}));
  EXPECT_EQ(rows(h.list("L_11d")), QStringList({"", "11", "+11"}));
  EXPECT_EQ(rows(h.list("L_13d")), QStringList({"", "13", "-13"}));

  const QStringList tempi = rows(h.list("L_speed"));
  ASSERT_EQ(tempi.size(), 46);
  EXPECT_EQ(tempi[0], "50");
  EXPECT_EQ(tempi[1], "55");
  EXPECT_EQ(tempi[40], "250");
  EXPECT_EQ(tempi.mid(41), QStringList({"260", "270", "280", "290", "300"}));

  const QStringList instruments = rows(h.list("L_gakki"));
  ASSERT_EQ(instruments.size(), 31);
  EXPECT_EQ(instruments[0], "Acoustic Grand Piano");
  EXPECT_EQ(instruments[14], "Tublar Bells");
  EXPECT_EQ(instruments[24], "Acoustic Guitar(nylon)");
  EXPECT_EQ(instruments[30], "Distortion Guitar");

  // The fixture bank names slots 0, 1, 2 and 5.
  gui::SelectorList* patternList = h.list("L_rhythm");
  EXPECT_EQ(rows(patternList), QStringList({"バッキングなし", "4ビート", "ワルツ", "ボサノバ"}));
  EXPECT_EQ(patternList->rowData(3), 5);
}

// Each list shows the rows it was drawn for without a scroll bar.
TEST(MainWindowLayout, ShortListsHoldAllTheirRows) {
  WindowHarness h;
  for (const char* name :
       {"L_key", "L_pos", "L_3d", "L_5d", "L_7d", "L_9d", "L_11d", "L_13d", "L_base"}) {
    gui::SelectorList* l = h.list(QString::fromUtf8(name));
    const QRect last = l->visualItemRect(l->item(l->count() - 1));
    EXPECT_LE(last.bottom(), l->viewport()->height() - 1) << name;
    EXPECT_FALSE(l->verticalScrollBar()->isVisible()) << name;
  }
}

TEST(MainWindowStartUp, ShowsPageZeroOfAnEmptyChartAndTheChordC) {
  WindowHarness h;
  EXPECT_TRUE(h.prompter.messages.empty());
  EXPECT_EQ(h.bigLabel(), "C");
  EXPECT_FALSE(h.list("L_key")->isEnabled());
  EXPECT_FALSE(h.label("Lbl_soutai")->isEnabled());
  EXPECT_TRUE(h.label("Lbl_hanon")->isEnabled());
  EXPECT_FALSE(h.find<QCheckBox>("Ch_pos")->isChecked());
  EXPECT_FALSE(h.find<QPushButton>("Cmd_pause")->isEnabled());

  for (const char* name : {"L_key", "L_pos", "L_3d", "L_5d", "L_7d", "L_9d", "L_11d", "L_13d",
                           "L_base", "L_gakki", "L_rhythm", "L_speed"}) {
    EXPECT_EQ(h.list(QString::fromUtf8(name))->selectedRow(), 0) << name;
  }
  EXPECT_EQ(h.list("L_speed")->item(0)->text(), "50");
  EXPECT_EQ(h.transport().program(), 0);

  EXPECT_EQ(h.window->currentPage(), 0);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(h.text(QStringLiteral("Lbl_sho_%1").arg(r)), std::to_string(4 * r + 1));
  }
  for (int i = 0; i < 96; ++i) EXPECT_EQ(h.cellText(i), "") << i;
  EXPECT_EQ(h.label("Lbl_p1_0")->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(h.label("Lbl_p1_1")->palette().color(QPalette::Window), QColor(Qt::black));

  const song::SongSettings& s = h.window->song().settings;
  EXPECT_EQ(s, song::SongSettings{});
  EXPECT_EQ(h.window->shading(), gui::whiteShading());
}

TEST(MainWindowStartUp, MissingPatternFileIsReportedAndStartUpGoesOn) {
  WindowHarness h("");
  ASSERT_EQ(h.prompter.messages.size(), 1u);
  EXPECT_EQ(h.prompter.messages[0], "バッキングパターンファイル(rhythmp)が見つかりません(53)");
  gui::SelectorList* patternList = h.list("L_rhythm");
  ASSERT_EQ(patternList->count(), 1);
  EXPECT_EQ(patternList->item(0)->text(), "バッキングなし");
  EXPECT_EQ(patternList->selectedRow(), 0);
  EXPECT_EQ(h.bigLabel(), "C");
  EXPECT_EQ(h.list("L_speed")->selectedRow(), 0);
}

TEST(MainWindowStartUp, BankWithoutNamesLeavesAnEmptyPatternList) {
  QTemporaryDir source;
  std::string bytes;
  ASSERT_EQ(patterns::writePatternBank(patterns::PatternBank{}, bytes), platform::kOk);
  const QString file = QDir(source.path()).filePath("rhythmp");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes.data(), static_cast<qint64>(bytes.size()));
  out.close();

  WindowHarness h(file.toStdString());
  EXPECT_TRUE(h.prompter.messages.empty());
  EXPECT_EQ(h.list("L_rhythm")->count(), 0);
  EXPECT_EQ(h.bigLabel(), "C");
  EXPECT_EQ(h.list("L_speed")->selectedRow(), 0);
}

// Japanese captions are drawn in a Japanese face that holds their glyphs.
TEST(MainWindowFonts, JapaneseCaptionsUseTheJapaneseFaces) {
  WindowHarness h;
  const QStringList families = QFontDatabase::families();
  if (!families.contains("IPAGothic") || !families.contains("IPAPGothic")) {
    GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
  }
  struct Face {
    const char* control;
    const char* family;
  };
  for (const Face& f :
       {Face{"LL_pos", "IPAGothic"}, Face{"Lbl_hanon", "IPAGothic"},
        Face{"Lbl_introl", "IPAGothic"}, Face{"Cmd_read", "IPAGothic"}, Face{"Ch_pos", "IPAGothic"},
        Face{"L_cdname_0", "IPAGothic"}, Face{"Lbl_p1_0", "IPAGothic"},
        Face{"Lbl_sho_0", "IPAPGothic"}, Face{"Lbl_codetable_0", "IPAPGothic"}}) {
    QWidget* widget = h.find<QWidget>(QString::fromUtf8(f.control));
    EXPECT_EQ(QFontInfo(widget->font()).family().toStdString(), f.family) << f.control;
  }
  for (const char* name : {"LL_base", "Lbl_soutai", "Lbl_rhythm", "Lbl_endil", "Label11", "Lbl_fnl",
                           "Cmd_make", "Cmd_clr"}) {
    QWidget* widget = h.find<QWidget>(QString::fromUtf8(name));
    const QRawFont raw = QRawFont::fromFont(widget->font());
    for (QChar c : captionOf(widget)) {
      EXPECT_TRUE(raw.supportsCharacter(c))
          << name << " lacks U+" << std::hex << static_cast<int>(c.unicode());
    }
  }
}

TEST(MainWindowPicture, BandTabsAndRowLabelsAreDrawnInTheirColours) {
  WindowHarness h;
  const QImage image = h.window->grab().toImage();
  keepPicture(image, "main_window_start.png");
  ASSERT_EQ(image.size(), QSize(969, 657));
  EXPECT_EQ(QColor(image.pixel(14, 252)), QColor(255, 255, 128));  // Shape1 below the big label
  EXPECT_EQ(QColor(image.pixel(700, 250)), QColor(Qt::white));     // selected tab P1
  EXPECT_EQ(QColor(image.pixel(748, 250)), QColor(Qt::black));     // P2
  EXPECT_EQ(QColor(image.pixel(11, 270)), QColor(Qt::white));      // row label 1, unshaded
  EXPECT_EQ(QColor(image.pixel(100, 264)), QColor(Qt::black));     // grid line over the cells
}

TEST(MainWindowPicture, LoadedSongShowsItsShadingAndChords) {
  WindowHarness h;
  h.prompter.openPaths.push_back(KOV_TEST_DATA_DIR "/main_window/relative_in_d.kov");
  h.press("Cmd_read");
  ASSERT_TRUE(h.prompter.messages.empty());
  const QImage image = h.window->grab().toImage();
  keepPicture(image, "main_window_loaded.png");
  EXPECT_EQ(QColor(image.pixel(11, 270)), QColor(0xDD, 0xDD, 0xDD));  // intro row
  EXPECT_EQ(QColor(image.pixel(11, 334)), QColor(Qt::white));         // bars 5..8
  EXPECT_EQ(QColor(image.pixel(11, 590)), QColor(0xDD, 0xDD, 0xDD));  // ending row
  // Cell 0 holds text, an empty cell is plain white.
  auto inked = [&](const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (QColor(image.pixel(x, y)).lightness() < 128) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(QRect(41, 266, 60, 13)));
  EXPECT_FALSE(inked(QRect(41, 314, 60, 13)));  // cell 3
}

}  // namespace
}  // namespace kov::test
