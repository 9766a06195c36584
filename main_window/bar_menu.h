#pragma once

#include <QObject>
#include <QPoint>
#include <array>

class QAction;
class QMenu;
class QWidget;

namespace kov::gui {

// The bar menu "小節編集": a pop-up for one row of the chart, opened by the
// right-button release on a row label. It puts a marker at the row or
// deletes, inserts, copies or pastes the row's four bars. No entry depends
// on the row; an entry whose rule does not allow it refuses when chosen.
class BarMenu : public QObject {
  Q_OBJECT
 public:
  enum Entry {
    EndAt,         // mnlastp "END位置指定"
    PlayFrom,      // mnfromp "演奏開始位置"
    PlayTo,        // mntop "演奏終了位置"
    IntroThrough,  // mnintrop > mnintropkoko "ここまで"
    IntroClear,    // mnintrop > mnintropdel "解除"
    EndingFrom,    // mnendip > mnendipkoko "ここから"
    EndingClear,   // mnendip > mnendipdel "解除"
    Delete,        // mndel "削除(4小節)"
    Insert,        // mnins "挿入(4小節)"
    Copy,          // mncp "コピー(4小節)"
    Paste,         // mnpst "貼り付け(4小節)"
    kEntries
  };

  explicit BarMenu(QWidget* form);

  // The row label (0..5 on the page shown) last released with any button;
  // the menu acts on that row of the page shown when an entry is chosen.
  int rowLabel() const { return rowLabel_; }
  void setRowLabel(int k) { rowLabel_ = k; }

  // Pasting is offered from the first copy on, for the rest of the run.
  void enablePaste();
  void popUp(const QPoint& globalPos);

 Q_SIGNALS:
  void chosen(Entry entry);

 private:
  QMenu* menu_ = nullptr;
  std::array<QAction*, kEntries> actions_{};
  int rowLabel_ = 0;
};

}  // namespace kov::gui
