#pragma once

#include <QListWidget>
#include <QStringList>

namespace kov::gui {

// A single-choice list box. `chosen` fires whenever a row becomes the
// selected one, by the user or by the program, as both count as the user's
// choice; a cleared list fires nothing. The selection cannot be taken away
// by the user once a row is chosen.
class SelectorList : public QListWidget {
  Q_OBJECT
 public:
  explicit SelectorList(QWidget* parent = nullptr);

  // Index of the selected row, -1 if none.
  int selectedRow() const;
  void selectRow(int row);
  // Replaces the rows; the selection is gone afterwards.
  void setItems(const QStringList& items);
  void addRow(const QString& text, int data = 0);
  int rowData(int row) const;

 Q_SIGNALS:
  void chosen(int row);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
};

// The row height of the windows' lists, in pixels: as high as the 9 pt font.
inline constexpr int kListRowHeight = 12;

}  // namespace kov::gui
