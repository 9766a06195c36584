#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/list_box.h"

namespace kov::test {

// A list box held in memory; rows are pairs of text and row data.
class FakeListBox final : public platform::ListBox {
 public:
  using Row = std::pair<std::string, int>;

  void clear() override {
    rows.clear();
    selected = -1;
  }
  void addRow(const std::string& text, int data) override { rows.emplace_back(text, data); }
  int count() const override { return static_cast<int>(rows.size()); }
  std::string text(int row) const override { return rows.at(row).first; }
  int rowData(int row) const override { return rows.at(row).second; }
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
