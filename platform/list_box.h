#pragma once

#include <string>
#include <utility>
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

// A list box held in memory, for the programs without a window: a row that
// is not there reads as empty and cannot be selected.
class MemoryListBox final : public ListBox {
 public:
  void clear() override {
    rows_.clear();
    selected_ = -1;
  }
  void addRow(const std::string& text, int data) override { rows_.emplace_back(text, data); }
  int count() const override { return static_cast<int>(rows_.size()); }
  std::string text(int row) const override { return valid(row) ? at(row).first : ""; }
  int rowData(int row) const override { return valid(row) ? at(row).second : 0; }
  int selectedIndex() const override { return selected_; }
  void select(int row) override { selected_ = valid(row) ? row : -1; }

 private:
  bool valid(int row) const { return row >= 0 && row < count(); }
  const std::pair<std::string, int>& at(int row) const { return rows_[static_cast<size_t>(row)]; }
  std::vector<std::pair<std::string, int>> rows_;
  int selected_ = -1;
};

}  // namespace kov::platform
