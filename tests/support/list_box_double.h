#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/list_box.h"

namespace kov::test {

// A list box held in memory, such as the pattern list: rows of text with
// their row data.
class ListBoxDouble final : public platform::ListBox {
 public:
  using Row = std::pair<std::string, int>;

  ListBoxDouble() = default;
  // The pattern list as the main window fills it: one row per slot given.
  explicit ListBoxDouble(const std::vector<int>& slots) {
    for (int slot : slots) addRow("pattern " + std::to_string(slot), slot);
  }

  void clear() override {
    rows.clear();
    selected = -1;
  }
  void addRow(const std::string& text, int data) override { rows.emplace_back(text, data); }
  int count() const override { return static_cast<int>(rows.size()); }
  std::string text(int row) const override { return rows.at(static_cast<size_t>(row)).first; }
  int rowData(int row) const override { return rows.at(static_cast<size_t>(row)).second; }
  int selectedIndex() const override { return selected; }
  void select(int row) override {
    // A real list refuses a row it does not have; fail loudly here instead.
    if (row < -1 || row >= count()) throw std::out_of_range("no such row");
    selected = row;
  }

  std::vector<Row> rows;
  int selected = -1;
};

}  // namespace kov::test
