#include "charts/chart_import.h"

#include <optional>
#include <string>

#include "charts/fitter.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"

namespace kov::charts {

namespace {

// What the song file has no place for, said once a song.
void sayNotKept(const ChartNotes& notes, int number, Warnings& out) {
  if (!notes.composer.empty()) {
    out.push_back({0,
                   platform::fillIn(platform::translate("Charts", "作曲者\"%1\"は曲に残りません"),
                                    {notes.composer}),
                   number});
  }
  if (notes.sections.empty()) return;
  std::string list;
  for (size_t k = 0; k < notes.sections.size(); ++k) {
    if (k == 12) {
      list += ", …";
      break;
    }
    if (k > 0) list += ", ";
    list += platform::fillIn(platform::translate("Charts", "%1(%2小節目)"),
                             {notes.sections[k].name, std::to_string(notes.sections[k].bar + 1)});
  }
  out.push_back(
      {0,
       platform::fillIn(platform::translate("Charts", "セクション名は曲に残りません: %1"), {list}),
       number});
}

}  // namespace

ImportResult importChart(std::string_view path, std::string_view bytes) {
  ImportResult result;
  // A text chart saved as UTF-16 is read as the UTF-8 it holds; a score
  // keeps its bytes, as the XML reader reads the mark itself.
  const std::optional<std::string> utf8 = utf8FromUtf16(bytes);
  result.format = detectFormat(path, utf8 ? std::string_view(*utf8) : bytes);
  if (utf8 && result.format != ChartFormat::MusicXml) bytes = *utf8;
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
                                         {excerpt(sheet.title), fit.error}),
                        number});
      return;
    }
    for (Warning& w : fit.warnings) {
      w.song = number;
      fitted.push_back(std::move(w));
    }
    sayNotKept(fit.notes, number, result.notKept);
    result.songs.push_back(std::move(fit.song));
    result.notes.push_back(std::move(fit.notes));
    result.styles.push_back(sheet.style);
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
