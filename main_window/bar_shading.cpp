#include "main_window/bar_shading.h"

#include <algorithm>

namespace kov::gui {
namespace {

void shadeRange(BarShading& shading, int first, int end) {
  first = std::max(first, 0);
  end = std::min(end, song::kBars);
  for (int bar = first; bar < end; ++bar) shading[bar] = kShadeGrey;
}

}  // namespace

BarShading whiteShading() {
  BarShading shading;
  shading.fill(kShadeWhite);
  return shading;
}

BarShading computeBarShading(const song::SongSettings& settings) {
  BarShading shading = whiteShading();
  shadeRange(shading, 0, settings.introBars);
  shadeRange(shading, settings.endBar - settings.endingBars, settings.endBar);
  return shading;
}

}  // namespace kov::gui
