#include "gui_support/selector_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "gui_support/fonts.h"

namespace kov::gui {
namespace {

// Rows exactly as high as the window's list font, as wide as the list, and
// the text drawn with the narrow margin of a list box: the style's wider
// margin would cut "Ⅱb(Ⅰ#)" short in the 57-pixel root list.
class ListRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kListRowHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    const QString text = row.text;
    row.text.clear();
    const QWidget* view = row.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);

    const QPalette::ColorGroup group =
        (row.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorRole role =
        (row.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(row.font);
    painter->setPen(row.palette.color(group, role));
    painter->drawText(row.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
  }
};

}  // namespace

SelectorList::SelectorList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new ListRowDelegate(this));
  setUniformItemSizes(true);
  setSpacing(0);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setFont(gothicFont(9));
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    const int row = selectedRow();
    if (row >= 0) Q_EMIT chosen(row);
  });
}

int SelectorList::selectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectorList::selectRow(int row) {
  if (row < 0 || row >= count()) {
    clearSelection();
    return;
  }
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  scrollToItem(item(row));
}

void SelectorList::setItems(const QStringList& items) {
  clear();
  for (const QString& text : items) addRow(text);
}

void SelectorList::addRow(const QString& text, int data) {
  auto* row = new QListWidgetItem(text, this);
  row->setData(Qt::UserRole, data);
}

int SelectorList::rowData(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? it->data(Qt::UserRole).toInt() : 0;
}

QItemSelectionModel::SelectionFlags SelectorList::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const {
  QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
  // A list box always keeps one row chosen: Ctrl+click does not unselect.
  if (command & QItemSelectionModel::Deselect) return QItemSelectionModel::NoUpdate;
  return command;
}

void SelectorList::mousePressEvent(QMouseEvent* event) {
  // Only the left button chooses a row.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

}  // namespace kov::gui
