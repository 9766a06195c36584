#pragma once

#include <string>
#include <vector>

namespace kov::platform {

// The few list operations the core needs of a list box such as the pattern
// list: the main window's widget and test doubles both implement it.
class ListBox {
 public:
  virtual ~ListBox() = default;
  virtual void clear() = 0;
  // Adds a row at the end whose row data is `data`.
  virtual void addRow(const std::string& text, int data) = 0;
  virtual int count() const = 0;
  virtual std::string text(int row) const = 0;
  virtual int rowData(int row) const = 0;
  // Index of the selected row, -1 when none is selected.
  virtual int selectedIndex() const = 0;
  // Selects a row by program; -1 clears the selection.
  virtual void select(int row) = 0;
};

// The row data of every row, in row order.
inline std::vector<int> rowDataOf(const ListBox& list) {
  std::vector<int> data;
  for (int row = 0; row < list.count(); ++row) data.push_back(list.rowData(row));
  return data;
}

}  // namespace kov::platform
