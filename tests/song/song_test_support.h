#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/list_box.h"
#include "song/markers.h"
#include "song/song.h"

namespace kov::song {

inline void PrintTo(const Markers& m, std::ostream* os) {
  *os << "{E " << m.endBar << ", I " << m.introBars << ", N " << m.endingBars << ", F "
      << m.playFrom << ", T " << m.playTo << ", choruses " << m.choruses << "}";
}

}  // namespace kov::song

namespace kov::song::testing {

// The pattern list as the main window fills it: one row per named slot, the
// slot as row data.
class FakeListBox final : public platform::ListBox {
 public:
  FakeListBox() = default;
  explicit FakeListBox(const std::vector<int>& slots) {
    for (int slot : slots) addRow("pattern " + std::to_string(slot), slot);
  }
  void clear() override {
    rows_.clear();
    selected_ = -1;
  }
  void addRow(const std::string& text, int data) override { rows_.emplace_back(text, data); }
  int count() const override { return static_cast<int>(rows_.size()); }
  std::string text(int row) const override { return rows_.at(static_cast<size_t>(row)).first; }
  int rowData(int row) const override { return rows_.at(static_cast<size_t>(row)).second; }
  int selectedIndex() const override { return selected_; }
  void select(int row) override { selected_ = row; }

 private:
  std::vector<std::pair<std::string, int>> rows_;
  int selected_ = -1;
};

inline Song songWithMarkers(const Markers& m) {
  Song song;
  setMarkers(song.settings, m);
  return song;
}

}  // namespace kov::song::testing
