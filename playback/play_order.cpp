#include "playback/play_order.h"

#include <algorithm>

namespace kov::playback {

bool BuildPlayOrder(const song::SongSettings& settings, PlayOrder& order) {
  const int a = settings.endBar - 1;
  const int s = settings.playFrom - 1;
  int t = settings.playTo - 1;
  const int intro = settings.introBars;
  const int e = settings.endingBars;
  const int n = settings.choruses;

  const bool wholeSong = s == 0 && t == a;
  // A start inside the part that the ending replaces ends at the body's end.
  if (a - 2 * e < s && s < a - e) t = a - e;

  constexpr int kLast = kPlayOrderSize - 1;
  auto& out = order.entries;
  out[0] = kCountBar;
  int i = 1;
  int chorus = 1;
  int b = s;
  for (;;) {
    // The last entry is kept for the end mark; a bar outside the chart
    // cannot be played, so it ends the order too.
    if (i >= kLast || b < 0 || b >= song::kBars) {
      out[static_cast<size_t>(i < kLast ? i : kLast)] = kEndMark;
      return false;
    }
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
    if ((b == t || b == a) && chorus == n) {
      out[static_cast<size_t>(i) + 1] = kEndMark;
      return true;
    }
    ++b;
    if (b == a - e + 1 || b == t + 1) {
      ++chorus;
      b = (s < intro && intro < t) ? intro : s;
      if (!wholeSong) {
        if (i + 1 >= kLast) {
          out[kLast] = kEndMark;
          return false;
        }
        out[static_cast<size_t>(i) + 1] = kCountBar;
        i += 2;
      } else {
        i += 1;
      }
      continue;
    }
    if (b == a - 2 * e + 1 && chorus == n) b = a - e + 1;
    ++i;
  }
}

bool SetCountIn(PlayOrder& order, int bars) {
  auto& out = order.entries;
  if (bars <= 0) {
    std::copy(out.begin() + 1, out.end(), out.begin());
    return true;
  }
  if (bars == 1) return true;
  const bool fits = std::find(out.begin(), out.end() - 1, kEndMark) != out.end() - 1;
  std::copy_backward(out.begin(), out.end() - 1, out.end());
  out[0] = kCountBar;
  out[kPlayOrderSize - 1] = kEndMark;
  return fits;
}

}  // namespace kov::playback
