#include "playback/transport_view.h"

namespace kov::playback {

void StoredTransportView::setCellBackground(int cell, uint32_t rgb) {
  if (cell >= 0 && cell < kPageCells) cellColours[static_cast<size_t>(cell)] = rgb;
}

void StoredTransportView::setStripText(int row, const std::string& text) {
  if (row >= 0 && row < kStripRows) strip[static_cast<size_t>(row)] = text;
}

}  // namespace kov::playback
