#pragma once

#include <QObject>
#include <array>

#include "harmony/note_names.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace kov::gui {

class ChartView;

// The transposed view: a context menu on the chord strip chooses whether
// the chart, the strip and the entry chord are named at concert pitch or as
// a B-flat, E-flat or F instrument reads them, and a note on the strip's
// band says which transposed view is on. Only names change: the lists, the
// sound and the song stay at concert pitch. The view is the window's, like
// the flats and sharps toggle, and is not saved with the song. The same
// menu also transposes the song itself, which does change it.
class ViewMenu : public QObject {
  Q_OBJECT
 public:
  static constexpr int kViews = 4;

  ViewMenu(QWidget& form, ChartView& chart);

  harmony::InstrumentView view() const { return view_; }
  // As the menu entry of `view` does.
  void choose(harmony::InstrumentView view);

 Q_SIGNALS:
  void changed();
  // "曲を移調": the song moved by that many semitones.
  void transposeWanted(int semitones);

 private:
  void popUp(QWidget* from, const QPoint& at);

  ChartView& chart_;
  QMenu* menu_ = nullptr;
  std::array<QAction*, kViews> actions_{};
  QLabel* note_ = nullptr;
  harmony::InstrumentView view_ = harmony::InstrumentView::Concert;
};

}  // namespace kov::gui
