#pragma once

#include "platform/list_box.h"

namespace kov::gui {

class SelectorList;

// The pattern list as the core sees it: rows of text with their slot as row
// data. Selecting through this adapter is a selection by program.
class QtListBox final : public platform::ListBox {
 public:
  explicit QtListBox(SelectorList& list) : list_(list) {}

  void clear() override;
  void addRow(const std::string& text, int data) override;
  int count() const override;
  std::string text(int row) const override;
  int rowData(int row) const override;
  int selectedIndex() const override;
  void select(int row) override;

 private:
  SelectorList& list_;
};

}  // namespace kov::gui
