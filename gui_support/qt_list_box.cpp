#include "gui_support/qt_list_box.h"

#include "gui_support/selector_list.h"

namespace kov::gui {

void QtListBox::clear() {
  list_.clear();
}

void QtListBox::addRow(const std::string& text, int data) {
  list_.addRow(QString::fromStdString(text), data);
}

int QtListBox::count() const {
  return list_.count();
}

std::string QtListBox::text(int row) const {
  const QListWidgetItem* item = list_.item(row);
  return item ? item->text().toStdString() : std::string();
}

int QtListBox::rowData(int row) const {
  return list_.rowData(row);
}

int QtListBox::selectedIndex() const {
  return list_.selectedRow();
}

void QtListBox::select(int row) {
  list_.selectRow(row);
}

}  // namespace kov::gui
