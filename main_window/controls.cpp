#include "main_window/controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "main_window/fonts.h"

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

// Labels and fields use the system's window colours: the base (white) and
// text colours of lists and edit boxes, not the grey of the form.
void useWindowColours(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
  }
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::setColours(const QColor& text, const QColor& background) {
  // A disabled label keeps its background and greys its text.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, text);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  setAutoFillBackground(true);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  const bool inside = rect().contains(event->position().toPoint());
  event->accept();
  Q_EMIT released(button, event->globalPosition().toPoint());
  if (button == Qt::LeftButton && inside) Q_EMIT clicked();
}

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

SidewaysCaptionButton::SidewaysCaptionButton(QWidget* parent) : QPushButton(parent) {}

void SidewaysCaptionButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  painter.setFont(font());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.translate(rect().center());
  painter.rotate(-90);
  const QRect turned(-height() / 2, -width() / 2, height(), width());
  painter.drawText(turned, Qt::AlignCenter, text());
}

ClickLabel* placeLabel(QWidget* form, const QString& name, const QString& caption,
                       const QRect& rect, Border border, Qt::Alignment alignment) {
  auto* label = new ClickLabel(form);
  label->setObjectName(name);
  label->setGeometry(rect);
  label->setText(caption);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setFont(gothicFont(9));
  useWindowColours(label);
  if (border == Border::Single) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
  }
  return label;
}

ClickLabel* placeHeader(QWidget* form, const char* name, const QString& caption,
                        const QRect& rect) {
  return placeLabel(form, QString::fromUtf8(name), caption, rect, Border::Single, Qt::AlignCenter);
}

SelectorList* placeList(QWidget* form, const char* name, const QRect& rect,
                        const QStringList& items) {
  auto* list = place<SelectorList>(form, name, rect);
  list->setItems(items);
  return list;
}

}  // namespace kov::gui
