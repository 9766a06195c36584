#include "main_window/chart_import.h"

#include <QCoreApplication>

#include "charts/chart_import.h"
#include "platform/catalogue.h"
#include "platform/error_codes.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"
#include "playback/band_style.h"

namespace kov::gui {
namespace {

std::string shown(const char* text) {
  return QCoreApplication::translate("F_main", text).toStdString();
}

// A message box shows this many warnings; the rest are counted.
constexpr size_t kShownWarnings = 20;

}  // namespace

song::SongFileContent songFileContentOf(const song::Song& s) {
  song::SongFileContent content;
  content.title = s.settings.title;
  content.countModeDigit = s.settings.countMode;
  content.instrument = s.settings.instrument;
  content.patternSlot = s.settings.pattern;
  content.tempoIndex = s.settings.tempoIndex;
  content.relative = s.settings.relative;
  content.key = s.settings.key;
  content.cells = s.chart.cells;
  content.markers = song::markersOf(s.settings);
  return content;
}

std::string describeWarnings(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  std::string text = shown(QT_TRANSLATE_NOOP("F_main", "読み込んだコード譜で変わった点:"));
  for (size_t i = 0; i < lines.size() && i < kShownWarnings; ++i) text += "\n" + lines[i];
  if (lines.size() > kShownWarnings) {
    text += "\n" + platform::fillIn(shown(QT_TRANSLATE_NOOP("F_main", "ほか%1件")),
                                    {std::to_string(lines.size() - kShownWarnings)});
  }
  return text;
}

std::string describeWarnings(const charts::Warnings& warnings) {
  std::vector<std::string> lines;
  for (const charts::Warning& w : warnings) lines.push_back(charts::describe(w));
  return describeWarnings(lines);
}

// The chart's style picked the pattern, and the pattern picks the band's
// style: said, so that the band, once turned on, plays what the user expects.
std::string bandStyleLine(const std::string& chartStyle, int slot,
                          const patterns::PatternBank& bank) {
  const bool listed = slot >= 0 && slot < patterns::kSlots;
  const std::string pattern = listed ? bank.slots[slot].name : std::string();
  const playback::BandStyle* style =
      playback::bandStyleForPattern(slot, listed ? bank.slots[slot].count : 4);
  if (style == nullptr) {
    return platform::fillIn(
        shown(QT_TRANSLATE_NOOP("F_main",
                                "スタイル\"%1\": パターン「%2」にはバンドのスタイルがありません")),
        {chartStyle, pattern});
  }
  const std::string caption =
      QCoreApplication::translate("BandStyle", std::string(style->caption).c_str()).toStdString();
  return platform::fillIn(
      shown(QT_TRANSLATE_NOOP(
          "F_main", "スタイル\"%1\": バンドはパターン「%2」のスタイル「%3」で演奏します")),
      {chartStyle, pattern, caption});
}

bool isSongFilePath(const std::string& path) {
  return platform::endsWithNoCase(path, ".kov");
}

std::vector<std::string> warningLines(const WindowChartImport& imported,
                                      const charts::ChordNamer& name) {
  std::vector<std::string> lines;
  if (!imported.playlist.empty()) lines.push_back(imported.playlist);
  for (const charts::Warning& w : imported.warnings) lines.push_back(charts::describe(w, name));
  return lines;
}

WindowChartImport importChartFile(const std::string& path) {
  WindowChartImport result;
  std::string bytes;
  const platform::ErrorCode code = platform::readWholeFile(path, bytes, charts::kChartMaxBytes);
  if (code != platform::kOk) {
    result.failure = platform::fileFailureMessage({platform::FileOperation::kOpenChart, code});
    return result;
  }
  charts::ImportResult imported = charts::importChart(path, bytes);
  if (!imported.ok() || imported.songs.empty()) {
    result.failure = platform::fillIn(
        shown(QT_TRANSLATE_NOOP("F_main", "コード譜を読み込めませんでした: %1")), {imported.error});
    return result;
  }

  for (const charts::Warning& w : imported.warnings) result.warnings.push_back(w);
  // The window keeps only the song: its composer and section names are lost.
  for (const charts::Warning& w : imported.notKept) {
    if (w.song <= 1) result.warnings.push_back(w);
  }
  if (imported.songs.size() > 1) {
    result.playlist = platform::fillIn(
        shown(QT_TRANSLATE_NOOP("F_main",
                                "このファイルには%1曲あります。最初の曲を読み込みました"
                                "(kov-render --split で全曲を .kov にできます)")),
        {std::to_string(imported.songs.size())});
  }
  result.style = imported.styles.front();

  result.content = songFileContentOf(imported.songs.front());
  result.songs = imported.songs.size();
  return result;
}

}  // namespace kov::gui
