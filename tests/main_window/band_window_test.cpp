// The band window: reached by F8 and by the keyboard within it, kept with
// the song and its undo, the mutes acting at once, and the window sending
// the player's stream.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

#include "main_window/band_panel.h"
#include "main_window/song_history.h"
#include "playback/transport.h"
#include "song/song_file.h"
#include "window_harness.h"

namespace kov::test {
namespace {

using playback::Part;

class BandWindowTest : public ::testing::Test {
 protected:
  BandWindowTest() {
    h = std::make_unique<WindowHarness>();
    h->window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(h->window.get()));
    h->window->setFocus();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : h->window.get(), k, mods);
  }
  gui::BandPanel& panel() const { return h->window->bandPanel(); }
  const song::SongBand& band() const { return h->window->song().band; }
  void fillBars(int bars) {
    for (int b = 0; b < bars; ++b) {
      h->put(4 * b, harmony::ChordCell{static_cast<uint8_t>(1 + (5 * b) % 12), 0, 0, 1});
    }
    auto& st = h->window->song().settings;
    st.endBar = static_cast<int16_t>(bars);
    st.playTo = static_cast<int16_t>(bars);
    st.choruses = 1;
    h->window->markers().showMarkers(st);
  }
  std::unique_ptr<WindowHarness> h;
};

TEST_F(BandWindowTest, EveryControlIsReachedByKeyboardAndTheSongKeepsTheBand) {
  EXPECT_EQ(band(), song::SongBand{});
  key(Qt::Key_F8);
  ASSERT_TRUE(panel().isVisible());
  for (int i = 0; i < 100 && QApplication::activeWindow() != &panel(); ++i) QTest::qWait(5);
  ASSERT_EQ(QApplication::activeWindow(), &panel());

  struct Case {
    Qt::Key alt;
    QWidget* control;
    std::vector<Qt::Key> presses;
    std::function<bool(const song::SongBand&)> took;
  };
  const Case cases[] = {
      {Qt::Key_B, panel().bandBox(), {}, [](const song::SongBand& b) { return b.on; }},
      {Qt::Key_S,
       panel().styleList(),
       {Qt::Key_Down, Qt::Key_Down},
       [](const song::SongBand& b) { return b.style == "bossa"; }},
      {Qt::Key_A,
       panel().levelBox(Part::kBass),
       {Qt::Key_Down, Qt::Key_Down},
       [](const song::SongBand& b) { return b.levels[1] == 125; }},
      {Qt::Key_D,
       panel().levelBox(Part::kDrums),
       {Qt::Key_PageDown},
       [](const song::SongBand& b) { return b.levels[2] == 117; }},
      {Qt::Key_H, panel().humaniseBox(), {}, [](const song::SongBand& b) { return !b.humanise; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    QTest::keyClick(&panel(), c.alt, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), c.control);
    for (Qt::Key k : c.presses) key(k);
    // A check box's Alt key clicks it as the mouse would, after a moment.
    for (int i = 0; i < 100 && !c.took(band()); ++i) QTest::qWait(5);
    EXPECT_TRUE(c.took(band()));
  }
  // Saved with the song and loaded back into the window.
  song::SongFileContent read;
  ASSERT_EQ(song::parseSongFile(song::formatSongFile(h->window->song()), read), platform::kOk);
  EXPECT_EQ(read.band, band());

  // Undo takes the band back step by step; the window shows it.
  h->window->history().stack().undo();
  EXPECT_TRUE(band().humanise);
  EXPECT_TRUE(panel().humaniseBox()->isChecked());
  while (h->window->history().stack().canUndo()) h->window->history().stack().undo();
  EXPECT_EQ(band(), song::SongBand{});
  EXPECT_FALSE(panel().bandBox()->isChecked());
  EXPECT_EQ(panel().styleList()->currentIndex(), 0);
}

TEST_F(BandWindowTest, TheWindowSendsThePlayersStreamAndAMuteActsAtOnce) {
  fillBars(4);
  panel().bandBox()->setChecked(true);
  panel().styleList()->setCurrentIndex(panel().styleList()->findData(QStringLiteral("rock")));
  ASSERT_TRUE(band().on);
  ASSERT_EQ(band().style, "rock");
  panel().muteBox(Part::kCount)->setChecked(true);

  h->window->setFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(h->transport().playing());
  // While it plays the style waits for the next performance; a mute acts.
  EXPECT_FALSE(panel().bandBox()->isEnabled());
  EXPECT_FALSE(panel().styleList()->isEnabled());
  EXPECT_TRUE(panel().muteBox(Part::kBass)->isEnabled());
  const auto bassOns = [&] {
    int n = 0;
    for (uint32_t w : h->port.words) n += (w & 0xFF) == 0x91 && ((w >> 16) & 0x7F) != 0;
    return n;
  };
  int before = 0;
  bool muted = false;
  while (h->transport().playing()) {
    h->playPass();
    if (!muted && h->transport().orderPos() == 2) {
      before = bassOns();
      EXPECT_GT(before, 0);
      panel().muteBox(Part::kBass)->setChecked(true);
      muted = true;
    }
  }
  ASSERT_TRUE(muted);
  EXPECT_EQ(bassOns(), before);
  EXPECT_TRUE(notesLeftSounding(h->port.words, 1).empty());
  EXPECT_TRUE(panel().bandBox()->isEnabled());

  // The same song and mutes at the same tick, without a window: the same
  // stream.
  RecordingPort port(h->clock);
  playback::StoredTransportView view;
  playback::Transport alone(h->window->song(), h->bank, port, view);
  alone.setMutes({false, false, false, true});
  ASSERT_EQ(alone.clickStart(0), playback::StartClick::kStarted);
  while (alone.running()) {
    if (alone.orderPos() == 2 && alone.tick() == 0) alone.setMutes({false, true, false, true});
    alone.PlayTick();
  }
  // No count click is heard in either.
  for (uint32_t w : port.words) EXPECT_NE(w, 0x5F2599u);
  EXPECT_EQ(h->port.words, port.words);
}

}  // namespace
}  // namespace kov::test
