// The marker labels stepped by the mouse, the bar menu on the row labels and
// the bar shading they leave on the row labels.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "song/markers.h"
#include "window_harness.h"

namespace kov::test {
namespace {

constexpr harmony::ChordCell kC{1, 0, 0, 0, 0, 0, 0, 0};
constexpr harmony::ChordCell kDm{3, 1, 0, 0, 0, 0, 0, 0};

const QColor kGrey(0xDD, 0xDD, 0xDD);
const QColor kWhite(Qt::white);

using Labels = std::map<std::string, std::string>;

class MarkerMenuTest : public ::testing::Test {
 public:
  Labels markerLabels() const {
    Labels shown;
    for (const char* name :
         {"Lbl_last", "Lbl_intro", "Lbl_endi", "Lbl_from", "Lbl_to", "Lbl_cho", "Lbl_stick"}) {
      shown[name] = h.text(name);
    }
    return shown;
  }
  // Background of the six row labels on the page shown.
  std::vector<QColor> rowColours() const {
    std::vector<QColor> colours;
    for (int r = 0; r < 6; ++r) {
      colours.push_back(
          h.label(QStringLiteral("Lbl_sho_%1").arg(r))->palette().color(QPalette::Window));
    }
    return colours;
  }
  void showPage(int page) { h.release(QStringLiteral("Lbl_p1_%1").arg(page)); }

  QMenu* barMenu() const { return h.find<QMenu>("mnsho"); }
  QAction* entry(const char* name) const { return h.find<QAction>(name); }

  // A right-button release on row label k, then the entry chosen with the
  // mouse, through its submenu where it has one.
  void chooseOnRow(int k, const char* entryName) {
    h.release(QStringLiteral("Lbl_sho_%1").arg(k), Qt::RightButton);
    QMenu* menu = barMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction* action = entry(entryName);
    auto* holder = qobject_cast<QMenu*>(action->parent());
    ASSERT_NE(holder, nullptr);
    if (holder != menu) {
      // Into the submenu as the keyboard goes: it opens without a delay.
      menu->setActiveAction(holder->menuAction());
      QTest::keyClick(menu, Qt::Key_Right);
      ASSERT_TRUE(holder->isVisible()) << entryName;
    }
    QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(action).center());
    EXPECT_FALSE(menu->isVisible());
  }
  void choose(int page, int k, const char* entryName) {
    showPage(page);
    chooseOnRow(k, entryName);
  }

  WindowHarness h;
};

// Clicks on one value label, from the start values (END 72, intro 0, ending
// 0, play 1..72, 3 choruses, count before the song).
struct StepCase {
  const char* name;
  const char* label;
  std::vector<Qt::MouseButton> releases;
  Labels changed;  // labels that differ from the start values afterwards
};

class MarkerSteps : public MarkerMenuTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MarkerSteps, ReleasesStepTheLabel) {
  const StepCase& c = GetParam();
  Labels expected = markerLabels();
  for (const auto& [name, text] : c.changed) expected[name] = text;
  for (Qt::MouseButton button : c.releases) h.release(c.label, button);
  EXPECT_EQ(markerLabels(), expected);
  const song::SongSettings& s = h.window->song().settings;
  EXPECT_EQ(std::to_string(s.endBar), expected["Lbl_last"]);
  EXPECT_EQ(std::to_string(s.playTo), expected["Lbl_to"]);
  EXPECT_EQ(std::to_string(s.choruses), expected["Lbl_cho"]);
}

constexpr Qt::MouseButton L = Qt::LeftButton;
constexpr Qt::MouseButton R = Qt::RightButton;
constexpr Qt::MouseButton M = Qt::MiddleButton;

INSTANTIATE_TEST_SUITE_P(
    Labels, MarkerSteps,
    ::testing::Values(
        StepCase{"end_up_wraps_to_4", "Lbl_last", {L}, {{"Lbl_last", "4"}, {"Lbl_to", "4"}}},
        StepCase{"end_down", "Lbl_last", {R}, {{"Lbl_last", "68"}, {"Lbl_to", "68"}}},
        StepCase{
            "end_middle_steps_down", "Lbl_last", {M, M}, {{"Lbl_last", "64"}, {"Lbl_to", "64"}}},
        StepCase{"intro_up", "Lbl_intro", {L, L}, {{"Lbl_intro", "8"}}},
        StepCase{"intro_down_wraps_to_68", "Lbl_intro", {R}, {{"Lbl_intro", "68"}}},
        StepCase{"ending_down_wraps_to_32", "Lbl_endi", {R}, {{"Lbl_endi", "32"}}},
        StepCase{"ending_up_then_down", "Lbl_endi", {L, L, R}, {{"Lbl_endi", "4"}}},
        StepCase{"from_up", "Lbl_from", {L}, {{"Lbl_from", "5"}}},
        StepCase{"from_down_wraps_to_the_last_row", "Lbl_from", {R}, {{"Lbl_from", "69"}}},
        StepCase{"to_up_wraps_to_the_first_row", "Lbl_to", {L}, {{"Lbl_to", "4"}}},
        StepCase{"to_down", "Lbl_to", {R, M}, {{"Lbl_to", "64"}}},
        StepCase{"choruses_up_wraps", "Lbl_cho", {L, L, L, L}, {{"Lbl_cho", "1"}}},
        StepCase{"choruses_down", "Lbl_cho", {M, R}, {{"Lbl_cho", "1"}}},
        StepCase{"choruses_down_wraps", "Lbl_cho", {R, R, R}, {{"Lbl_cho", "6"}}},
        StepCase{"count_left_toggles", "Lbl_stick", {L}, {{"Lbl_stick", "全体"}}},
        StepCase{"count_left_twice", "Lbl_stick", {L, L}, {}},
        StepCase{"count_other_buttons_do_nothing", "Lbl_stick", {R, M}, {}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(MarkerMenuTest, EndStepResetsTheOtherMarkersAndTheShading) {
  h.release("Lbl_intro");
  h.release("Lbl_endi");
  h.release("Lbl_from");
  ASSERT_EQ(rowColours()[0], kGrey);
  h.release("Lbl_last");
  EXPECT_EQ(markerLabels(), (Labels{{"Lbl_last", "4"},
                                    {"Lbl_intro", "0"},
                                    {"Lbl_endi", "0"},
                                    {"Lbl_from", "1"},
                                    {"Lbl_to", "4"},
                                    {"Lbl_cho", "3"},
                                    {"Lbl_stick", "曲前"}}));
  EXPECT_EQ(h.window->shading(), gui::whiteShading());
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));
}

TEST_F(MarkerMenuTest, IntroDownToSixtyEightGreysEveryRowButTheLast) {
  h.release("Lbl_intro", Qt::RightButton);
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kGrey));
  showPage(2);
  EXPECT_EQ(rowColours(), (std::vector<QColor>{kGrey, kGrey, kGrey, kGrey, kGrey, kWhite}));
}

TEST_F(MarkerMenuTest, IntroAndEndingRowsAreShadedOnTheirPages) {
  h.release("Lbl_intro");
  h.release("Lbl_intro");
  h.release("Lbl_endi");
  h.release("Lbl_endi");
  ASSERT_EQ(h.text("Lbl_intro"), "8");
  ASSERT_EQ(h.text("Lbl_endi"), "8");
  EXPECT_EQ(rowColours(), (std::vector<QColor>{kGrey, kGrey, kWhite, kWhite, kWhite, kWhite}));
  showPage(1);
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));
  showPage(2);
  EXPECT_EQ(rowColours(), (std::vector<QColor>{kWhite, kWhite, kWhite, kWhite, kGrey, kGrey}));
  // Only the row labels carry the shading; the cells stay white.
  EXPECT_EQ(h.cell(0)->palette().color(QPalette::Window), kWhite);
}

TEST_F(MarkerMenuTest, ALeftReleaseOnlyPicksTheRowAndARightOneOpensTheMenuForItsRow) {
  h.release("Lbl_sho_2", Qt::LeftButton);
  EXPECT_FALSE(barMenu()->isVisible());
  EXPECT_EQ(h.window->barMenu().rowLabel(), 2);

  showPage(1);
  chooseOnRow(4, "mnlastp");  // the row of bars 41..44
  EXPECT_EQ(h.text("Lbl_last"), "44");
  EXPECT_EQ(h.text("Lbl_to"), "44");
  EXPECT_TRUE(h.prompter.messages.empty());
}

TEST_F(MarkerMenuTest, MenuEntriesAndTheirCaptions) {
  QMenu* menu = barMenu();
  EXPECT_EQ(menu->title().toStdString(), "小節編集");
  std::vector<std::string> top;
  for (QAction* a : menu->actions()) {
    top.push_back(a->isSeparator() ? "---"
                                   : a->objectName().toStdString() + " " + a->text().toStdString());
  }
  EXPECT_EQ(top, (std::vector<std::string>{
                     "mnlastp END位置指定", "mnfromp 演奏開始位置", "mntop 演奏終了位置",
                     "mnintrop イントロ", "mnendip エンディング", "---", "mndel 削除(4小節)",
                     "mnins 挿入(4小節)", "mncp コピー(4小節)", "mnpst 貼り付け(4小節)"}));
  EXPECT_EQ(entry("mnline1")->isSeparator(), true);
  EXPECT_EQ(entry("mnintropkoko")->text().toStdString(), "ここまで");
  EXPECT_EQ(entry("mnintropdel")->text().toStdString(), "解除");
  EXPECT_EQ(entry("mnendipkoko")->text().toStdString(), "ここから");
  EXPECT_EQ(entry("mnendipdel")->text().toStdString(), "解除");
  // The menu is only a pop-up.
  EXPECT_FALSE(menu->isVisible());
  h.release("Lbl_sho_0", Qt::RightButton);
  ASSERT_TRUE(menu->isVisible());
  keepPicture(menu->grab().toImage(), "bar_menu.png");
  menu->close();
}

// A row setter chosen from the menu: the page, the row label and the entry,
// after a set-up of the markers through the menu or the labels.
struct SetterCase {
  const char* name;
  std::function<void(MarkerMenuTest&)> setUp;
  int page, rowLabel;
  const char* entry;
  std::string refusal;  // "" when accepted
  Labels changed;       // after an accepted choice
};

class RowSetters : public MarkerMenuTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(RowSetters, AcceptOrRefuseWithTheirMessage) {
  const SetterCase& c = GetParam();
  if (c.setUp) c.setUp(*this);
  ASSERT_TRUE(h.prompter.messages.empty());
  Labels expected = markerLabels();
  const gui::BarShading shading = h.window->shading();
  choose(c.page, c.rowLabel, c.entry);
  if (!c.refusal.empty()) {
    EXPECT_EQ(h.prompter.messages, std::vector<std::string>{c.refusal});
    EXPECT_EQ(markerLabels(), expected);
    EXPECT_EQ(h.window->shading(), shading);
    return;
  }
  EXPECT_TRUE(h.prompter.messages.empty());
  for (const auto& [name, text] : c.changed) expected[name] = text;
  EXPECT_EQ(markerLabels(), expected);
}

void endAt32(MarkerMenuTest& t) {
  t.choose(1, 1, "mnlastp");  // bars 29..32
}

INSTANTIATE_TEST_SUITE_P(
    Menu, RowSetters,
    ::testing::Values(
        SetterCase{
            "from_after_end", endAt32, 1, 4, "mnfromp", "END位置より前に設定してください", {}},
        SetterCase{"from_between_to_and_end",
                   [](MarkerMenuTest& t) { t.choose(0, 3, "mntop"); },
                   0,
                   5,
                   "mnfromp",
                   "終了位置より前に設定してください",
                   {}},
        SetterCase{"from_accepted", nullptr, 1, 2, "mnfromp", "", {{"Lbl_from", "33"}}},
        SetterCase{"to_after_end", endAt32, 1, 3, "mntop", "END位置より前に設定してください", {}},
        SetterCase{"to_before_from",
                   [](MarkerMenuTest& t) { t.choose(1, 0, "mnfromp"); },
                   0,
                   5,
                   "mntop",
                   "開始位置より後に設定してください",
                   {}},
        SetterCase{"to_accepted", nullptr, 0, 5, "mntop", "", {{"Lbl_to", "24"}}},
        SetterCase{"intro_through_bar_52_with_ending_8",
                   [](MarkerMenuTest& t) {
                     t.h.release("Lbl_endi");
                     t.h.release("Lbl_endi");
                   },
                   2,
                   0,
                   "mnintropkoko",
                   "",
                   {{"Lbl_intro", "52"}}},
        SetterCase{"intro_through_bar_56_refused",
                   [](MarkerMenuTest& t) {
                     t.h.release("Lbl_endi");
                     t.h.release("Lbl_endi");
                   },
                   2,
                   1,
                   "mnintropkoko",
                   "イントロの設定範囲を超えています",
                   {}},
        SetterCase{"ending_from_bar_49_with_intro_16",
                   [](MarkerMenuTest& t) {
                     for (int i = 0; i < 4; ++i) t.h.release("Lbl_intro");
                   },
                   2,
                   0,
                   "mnendipkoko",
                   "",
                   {{"Lbl_endi", "24"}}},
        SetterCase{"ending_from_bar_45_refused",
                   [](MarkerMenuTest& t) {
                     for (int i = 0; i < 4; ++i) t.h.release("Lbl_intro");
                   },
                   1,
                   5,
                   "mnendipkoko",
                   "エンディングの設定範囲を超えています",
                   {}},
        SetterCase{"intro_cleared",
                   [](MarkerMenuTest& t) { t.h.release("Lbl_intro"); },
                   0,
                   3,
                   "mnintropdel",
                   "",
                   {{"Lbl_intro", "0"}}},
        SetterCase{"ending_cleared",
                   [](MarkerMenuTest& t) { t.h.release("Lbl_endi"); },
                   2,
                   0,
                   "mnendipdel",
                   "",
                   {{"Lbl_endi", "0"}}},
        SetterCase{"end_at_the_first_row",
                   [](MarkerMenuTest& t) { t.h.release("Lbl_intro"); },
                   0,
                   0,
                   "mnlastp",
                   "",
                   {{"Lbl_last", "4"}, {"Lbl_intro", "0"}, {"Lbl_to", "4"}}}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST_F(MarkerMenuTest, SettersThatAskForShadingRecolourTheRows) {
  showPage(0);
  chooseOnRow(1, "mnintropkoko");  // intro through bar 8
  EXPECT_EQ(rowColours(), (std::vector<QColor>{kGrey, kGrey, kWhite, kWhite, kWhite, kWhite}));
  showPage(2);
  chooseOnRow(4, "mnendipkoko");  // ending from bar 65
  EXPECT_EQ(rowColours(), (std::vector<QColor>{kWhite, kWhite, kWhite, kWhite, kGrey, kGrey}));
  chooseOnRow(0, "mnendipdel");
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));
}

TEST_F(MarkerMenuTest, PasteIsGreyedUntilTheFirstCopyAndStaysAvailable) {
  EXPECT_FALSE(entry("mnpst")->isEnabled());
  for (const char* name : {"mnlastp", "mnfromp", "mntop", "mnintrop", "mnendip", "mndel", "mnins",
                           "mncp", "mnintropkoko", "mnendipdel"}) {
    EXPECT_TRUE(entry(name)->isEnabled()) << name;
  }
  h.put(0, kC);
  chooseOnRow(0, "mncp");
  EXPECT_TRUE(entry("mnpst")->isEnabled());
  // A copy changes neither the chart nor the markers.
  EXPECT_EQ(h.text("Lbl_last"), "72");
  EXPECT_EQ(h.cellText(16), "");

  h.prompter.answers.push_back(true);
  h.press("Cmd_clr");
  EXPECT_TRUE(entry("mnpst")->isEnabled());
  chooseOnRow(1, "mnpst");
  EXPECT_EQ(h.cellText(16), "C");  // the copy, pasted into a cleared song
  EXPECT_EQ(h.cellText(0), "");
}

TEST_F(MarkerMenuTest, BlockEditsResetTheMarkersTurnEveryRowWhiteAndRedrawThePage) {
  h.put(0, kC);       // bar 1
  h.put(4 * 4, kDm);  // bar 5, row 1
  h.put(4 * 8, kC);   // bar 9, row 2
  h.release("Lbl_intro");
  h.release("Lbl_intro");
  h.release("Lbl_endi");
  h.release("Lbl_cho");  // choruses stay through the edits
  ASSERT_EQ(rowColours()[0], kGrey);
  const Labels reset{{"Lbl_last", "72"},   {"Lbl_intro", "0"}, {"Lbl_endi", "0"},
                     {"Lbl_from", "1"},    {"Lbl_to", "72"},   {"Lbl_cho", "4"},
                     {"Lbl_stick", "曲前"}};

  chooseOnRow(0, "mndel");  // bars 5.. move up a row
  EXPECT_EQ(h.cellText(0), "Dm");
  EXPECT_EQ(h.cellText(16), "C");
  EXPECT_EQ(markerLabels(), reset);
  EXPECT_EQ(h.window->shading(), gui::whiteShading());
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));

  h.release("Lbl_intro");
  chooseOnRow(0, "mnins");  // an empty row in front
  EXPECT_EQ(h.cellText(0), "");
  EXPECT_EQ(h.cellText(16), "Dm");
  EXPECT_EQ(markerLabels(), reset);
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));

  chooseOnRow(1, "mncp");
  h.release("Lbl_intro");
  showPage(2);
  chooseOnRow(5, "mnpst");  // the last row: replaced, nothing moves
  EXPECT_EQ(h.cellText(80), "Dm");
  EXPECT_EQ(markerLabels(), reset);
  EXPECT_EQ(rowColours(), std::vector<QColor>(6, kWhite));
  EXPECT_EQ(h.window->song().chart.cells[4 * 4].root, kDm.root);  // page 0 row 1 untouched
}

}  // namespace
}  // namespace kov::test
