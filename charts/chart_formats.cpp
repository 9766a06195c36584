#include "charts/chart_formats.h"

#include "charts/chordpro.h"
#include "charts/ireal.h"
#include "charts/musicxml/musicxml_reader.h"
#include "charts/musicxml/musicxml_writer.h"
#include "charts/plain_text.h"
#include "charts/text_util.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

struct Extension {
  std::string_view suffix;
  ChartFormat format;
};
constexpr Extension kExtensions[] = {
    {".html", ChartFormat::IReal},        {".htm", ChartFormat::IReal},
    {".cho", ChartFormat::ChordPro},      {".chopro", ChartFormat::ChordPro},
    {".chordpro", ChartFormat::ChordPro}, {".crd", ChartFormat::ChordPro},
    {".pro", ChartFormat::ChordPro},      {".txt", ChartFormat::PlainText},
    {".mma", ChartFormat::PlainText},     {".musicxml", ChartFormat::MusicXml},
    {".xml", ChartFormat::MusicXml},      {".mxl", ChartFormat::MusicXml},
};

}  // namespace

std::string formatName(ChartFormat format) {
  switch (format) {
    case ChartFormat::IReal:
      return "iReal Pro";
    case ChartFormat::ChordPro:
      return "ChordPro";
    case ChartFormat::PlainText:
      return platform::translate("Charts", "プレーンテキスト");
    case ChartFormat::MusicXml:
      return "MusicXML";
  }
  return "";
}

std::optional<ChartFormat> formatForPath(std::string_view path) {
  const std::string lowered = lowerAscii(path);
  for (const auto& e : kExtensions) {
    if (lowered.ends_with(e.suffix)) return e.format;
  }
  return std::nullopt;
}

ChartFormat detectFormat(std::string_view path, std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04")) return ChartFormat::MusicXml;
  const std::string_view head = bytes.substr(0, 4096);
  if (head.find("<score-partwise") != std::string_view::npos ||
      head.find("<score-timewise") != std::string_view::npos) {
    return ChartFormat::MusicXml;
  }
  if (looksLikeIReal(bytes)) return ChartFormat::IReal;
  if (looksLikeChordPro(head)) return ChartFormat::ChordPro;
  if (auto byName = formatForPath(path)) return *byName;
  return ChartFormat::PlainText;
}

ReadResult readChart(ChartFormat format, std::string_view bytes) {
  switch (format) {
    case ChartFormat::IReal:
      return readIReal(bytes);
    case ChartFormat::ChordPro:
      return readChordPro(bytes);
    case ChartFormat::PlainText:
      return readPlainText(bytes);
    case ChartFormat::MusicXml:
      return readMusicXml(bytes);
  }
  return {};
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
  if (songs.size() > 1 && *format != ChartFormat::IReal) {
    result.error = platform::fillIn(
        platform::translate(
            "Charts", "%1には1曲しか入りません: %2曲は.htmlにするか1曲ずつ書き出してください"),
        {formatName(*format), std::to_string(songs.size())});
    return result;
  }
  switch (*format) {
    case ChartFormat::IReal:
      result.bytes = writeIRealHtml(songs, playlistName, result.warnings);
      break;
    case ChartFormat::ChordPro:
      result.bytes = writeChordPro(songs.front(), result.warnings);
      break;
    case ChartFormat::PlainText:
      result.bytes = writePlainText(songs.front(), result.warnings);
      break;
    case ChartFormat::MusicXml:
      if (lowerAscii(path).ends_with(".mxl")) {
        std::string error;
        if (!writeMxl(songs.front(), result.bytes, error)) result.error = "MusicXML: " + error;
      } else {
        result.bytes = writeMusicXml(songs.front());
      }
      break;
  }
  return result;
}

}  // namespace kov::charts
