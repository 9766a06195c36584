#include "charts/chart_import.h"

#include <string>

#include "charts/fitter.h"
#include "platform/catalogue.h"

namespace kov::charts {

ImportResult importChart(std::string_view path, std::string_view bytes) {
  ImportResult result;
  result.format = detectFormat(path, bytes);
  ReadResult read = readChart(result.format, bytes);
  if (!read.ok()) {
    result.error = read.error;
    return result;
  }
  result.playlistName = read.playlistName;
  result.warnings = std::move(read.warnings);
  const bool many = read.songs.size() > 1;
  for (size_t i = 0; i < read.songs.size(); ++i) {
    const int number = many ? static_cast<int>(i) + 1 : 0;
    FitResult fit = fitLeadSheet(read.songs[i]);
    if (!fit.ok()) {
      if (!many) {
        result.error = fit.error;
        return result;
      }
      // One song of a playlist that cannot be played does not cost the others.
      result.warnings.push_back(
          {0,
           platform::fillIn(platform::translate("Charts", "\"%1\"を除きました: %2"),
                            {read.songs[i].title, fit.error}),
           number});
      continue;
    }
    for (Warning& w : fit.warnings) {
      w.song = number;
      result.warnings.push_back(std::move(w));
    }
    result.songs.push_back(std::move(fit.song));
  }
  if (result.songs.empty()) {
    // Every song of the playlist was left out: nothing was read.
    result.error = platform::fillIn(platform::translate("Charts", "%1曲のどれも演奏できません"),
                                    {std::to_string(read.songs.size())});
  }
  return result;
}

}  // namespace kov::charts
