#include "charts/lead_sheet.h"
#include "platform/catalogue.h"

namespace kov::charts {

std::string describe(const Warning& warning) {
  std::string text;
  if (warning.song > 0)
    text +=
        platform::fillIn(platform::translate("Charts", "%1曲目: "), {std::to_string(warning.song)});
  if (warning.bar > 0)
    text += platform::fillIn(platform::translate("Charts", "%1小節目: "),
                             {std::to_string(warning.bar)});
  return text + warning.text;
}

int TimeSignature::barTicks() const {
  const int beat = beatTicks();
  return beat == 0 || beats <= 0 ? 0 : beats * beat;
}

int TimeSignature::beatTicks() const {
  switch (beatType) {
    case 1:
      return 4 * kTicksPerQuarter;
    case 2:
      return 2 * kTicksPerQuarter;
    case 4:
      return kTicksPerQuarter;
    case 8:
      return kTicksPerQuarter / 2;
    case 16:
      return kTicksPerQuarter / 4;
    default:
      return 0;
  }
}

}  // namespace kov::charts
