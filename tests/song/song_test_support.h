#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "list_box_double.h"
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

inline Song songWithMarkers(const Markers& m) {
  Song song;
  setMarkers(song.settings, m);
  return song;
}

}  // namespace kov::song::testing
