#pragma once

#include <QWidget>
#include <array>

#include "playback/part_mix.h"
#include "song/song.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace kov::gui {

// The band window "バンド", beside the main window: the band on or off, its
// style (the pattern's unless one is chosen), and for the chords, the bass,
// the drums and the count a level and a mute. Every control is reached with
// Tab and has its own Alt key. It shows the band it is given and reports
// each change; it keeps nothing itself.
class BandPanel : public QWidget {
  Q_OBJECT
 public:
  explicit BandPanel(QWidget* parent);

  void show(const song::SongBand& band);
  // While a performance plays the band and its style wait for the next one;
  // the levels and the mutes act at once.
  void setLocked(bool locked);

  QCheckBox* bandBox() const { return band_; }
  QComboBox* styleList() const { return style_; }
  QSpinBox* levelBox(playback::Part part) const { return levels_[static_cast<size_t>(part)]; }
  QCheckBox* muteBox(playback::Part part) const { return mutes_[static_cast<size_t>(part)]; }
  QCheckBox* humaniseBox() const { return humanise_; }
  std::array<bool, playback::kParts> mutes() const;

 Q_SIGNALS:
  void changed(const song::SongBand& band);
  void mutesChanged(const std::array<bool, playback::kParts>& mutes);

 private:
  song::SongBand read() const;

  QCheckBox* band_ = nullptr;
  QComboBox* style_ = nullptr;
  std::array<QSpinBox*, playback::kParts> levels_{};
  std::array<QCheckBox*, playback::kParts> mutes_{};
  QCheckBox* humanise_ = nullptr;
  bool showing_ = false;
};

}  // namespace kov::gui
