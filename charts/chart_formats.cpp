#include "charts/chart_formats.h"

#include <algorithm>

#include "charts/chordpro.h"
#include "charts/ireal.h"
#include "charts/musicxml/musicxml_reader.h"
#include "charts/musicxml/musicxml_writer.h"
#include "charts/plain_text.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

bool looksLikeScore(std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04")) return true;
  const std::string_view head = bytes.substr(0, 4096);
  return head.find("<score-partwise") != std::string_view::npos ||
         head.find("<score-timewise") != std::string_view::npos;
}

bool looksLikeChordProHead(std::string_view bytes) {
  return looksLikeChordPro(bytes.substr(0, 4096));
}

void writeIRealFile(std::string_view, const std::vector<LeadSheet>& songs,
                    std::string_view playlistName, WriteResult& out) {
  out.bytes = writeIRealHtml(songs, playlistName, out.warnings);
}

void writeChordProFile(std::string_view, const std::vector<LeadSheet>& songs, std::string_view,
                       WriteResult& out) {
  out.bytes = writeChordPro(songs.front(), out.warnings);
}

void writePlainTextFile(std::string_view, const std::vector<LeadSheet>& songs, std::string_view,
                        WriteResult& out) {
  out.bytes = writePlainText(songs.front(), out.warnings);
}

void writeScoreFile(std::string_view path, const std::vector<LeadSheet>& songs, std::string_view,
                    WriteResult& out) {
  if (!lowerAscii(path).ends_with(".mxl")) {
    out.bytes = writeMusicXml(songs.front());
    return;
  }
  std::string error;
  if (!writeMxl(songs.front(), out.bytes, error)) out.error = "MusicXML: " + error;
}

constexpr size_t kTextChartMaxBytes = 4u << 20;

constexpr std::array<ChartFormatRow, 4> kFormats = {{
    {ChartFormat::MusicXml,
     "MusicXML",
     {".musicxml", ".xml", ".mxl"},
     kChartMaxBytes,
     looksLikeScore,
     [](std::string_view bytes, const SongSink&) { return readMusicXml(bytes); },
     false,
     writeScoreFile},
    {ChartFormat::IReal,
     "iReal Pro",
     {".html", ".htm"},
     kChartMaxBytes,
     looksLikeIReal,
     readIReal,
     true,
     writeIRealFile},
    {ChartFormat::ChordPro,
     "ChordPro",
     {".cho", ".chopro", ".chordpro", ".crd", ".pro"},
     kTextChartMaxBytes,
     looksLikeChordProHead,
     [](std::string_view bytes, const SongSink&) { return readChordPro(bytes); },
     false,
     writeChordProFile},
    {ChartFormat::PlainText,
     KOV_TR_NOOP("Charts", "プレーンテキスト"),
     {".txt", ".mma"},
     kTextChartMaxBytes,
     nullptr,
     [](std::string_view bytes, const SongSink&) { return readPlainText(bytes); },
     false,
     writePlainTextFile},
}};
static_assert(std::ranges::all_of(kFormats,
                                  [](const ChartFormatRow& r) {
                                    return r.maxBytes <= kChartMaxBytes;
                                  }),
              "a chart file is read whole before its reader sees it");

}  // namespace

std::span<const ChartFormatRow> chartFormats() {
  return kFormats;
}

const ChartFormatRow& chartFormat(ChartFormat format) {
  return *std::ranges::find(kFormats, format, &ChartFormatRow::format);
}

std::string formatName(ChartFormat format) {
  // Names that are not words have no catalogue entry and come back as they are.
  return platform::translate("Charts", chartFormat(format).name);
}

std::optional<ChartFormat> formatForPath(std::string_view path) {
  const std::string lowered = lowerAscii(path);
  for (const ChartFormatRow& row : kFormats) {
    for (const std::string_view suffix : row.extensions) {
      if (!suffix.empty() && lowered.ends_with(suffix)) return row.format;
    }
  }
  return std::nullopt;
}

ChartFormat detectFormat(std::string_view path, std::string_view bytes) {
  for (const ChartFormatRow& row : kFormats) {
    if (row.looksLike != nullptr && row.looksLike(bytes)) return row.format;
  }
  if (auto byName = formatForPath(path)) return *byName;
  return ChartFormat::PlainText;
}

ReadResult readChart(ChartFormat format, std::string_view bytes, const SongSink& sink) {
  const ChartFormatRow& row = chartFormat(format);
  if (bytes.size() > row.maxBytes) {
    ReadResult refused;
    refused.error = platform::fillIn(
        platform::translate("Charts", "ファイルが%1 MiBを超えています: チャートには大きすぎます"),
        {std::to_string(row.maxBytes >> 20)});
    return refused;
  }
  return row.read(bytes, sink);
}

WriteResult writeChart(std::string_view path, const std::vector<LeadSheet>& songs,
                       std::string_view playlistName) {
  WriteResult result;
  const auto format = formatForPath(path);
  if (!format) {
    result.error = platform::fillIn(
        platform::translate("Charts", "%1の拡張子に合うチャート形式がありません"), {path});
    return result;
  }
  if (songs.empty()) {
    result.error = platform::translate("Charts", "書き出す曲がありません");
    return result;
  }
  const ChartFormatRow& row = chartFormat(*format);
  if (songs.size() > 1 && !row.holdsPlaylist) {
    result.error = platform::fillIn(
        platform::translate(
            "Charts", "%1には1曲しか入りません: %2曲は.htmlにするか1曲ずつ書き出してください"),
        {formatName(*format), std::to_string(songs.size())});
    return result;
  }
  row.write(path, songs, playlistName, result);
  return result;
}

}  // namespace kov::charts
