#include "charts/chart_import.h"

#include <optional>
#include <string>

#include "charts/fitter.h"
#include "platform/catalogue.h"

namespace kov::charts {

ImportResult importChart(std::string_view path, std::string_view bytes) {
  ImportResult result;
  result.format = detectFormat(path, bytes);
  // Each song of a playlist is fitted as soon as it is read, so that only
  // the fitted songs are kept. Whether a file holds many is known with its
  // second song: the first waits for it.
  std::optional<LeadSheet> first;
  size_t count = 0;
  Warnings fitted;
  std::string single;  // why a file of one song cannot be played
  auto fitOne = [&](const LeadSheet& sheet, int number) {
    FitResult fit = fitLeadSheet(sheet);
    if (!fit.ok()) {
      if (number == 0) {
        single = fit.error;
        return;
      }
      // One song of a playlist that cannot be played does not cost the others.
      fitted.push_back({0,
                        platform::fillIn(platform::translate("Charts", "\"%1\"を除きました: %2"),
                                         {sheet.title, fit.error}),
                        number});
      return;
    }
    for (Warning& w : fit.warnings) {
      w.song = number;
      fitted.push_back(std::move(w));
    }
    result.songs.push_back(std::move(fit.song));
  };
  auto take = [&](LeadSheet&& sheet) {
    ++count;
    if (count == 1) {
      first = std::move(sheet);
      return;
    }
    if (first) {
      fitOne(*first, 1);
      first.reset();
    }
    fitOne(sheet, static_cast<int>(count));
  };
  ReadResult read = readChart(result.format, bytes, take);
  if (!read.ok()) {
    result = ImportResult{};
    result.error = read.error;
    return result;
  }
  for (LeadSheet& sheet : read.songs) take(std::move(sheet));
  if (first) fitOne(*first, 0);
  if (!single.empty()) {
    result.error = single;
    return result;
  }
  result.playlistName = read.playlistName;
  result.warnings = std::move(read.warnings);
  result.warnings.append(fitted);
  if (result.songs.empty()) {
    // Every song of the playlist was left out: nothing was read.
    result.error = platform::fillIn(platform::translate("Charts", "%1曲のどれも演奏できません"),
                                    {std::to_string(count)});
  }
  return result;
}

}  // namespace kov::charts
