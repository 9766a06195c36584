#include "song/song_file.h"

#include <sys/stat.h>

#include <charconv>
#include <utility>
#include <vector>

#include "platform/catalogue.h"
#include "platform/error_codes.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"

namespace kov::song {
namespace {

using platform::fileFailureMessage;
using platform::kInvalidValue;
using platform::kOk;

// Whether a list with rows first..last can select value.
bool inRange(int value, int first, int last) {
  return value >= first && value <= last;
}

// Numbers in print form joined by ",", then the line end.
template <typename... Values>
void appendPrintFormLine(std::string& out, Values... values) {
  bool first = true;
  for (long long v : {static_cast<long long>(values)...}) {
    if (!first) out += ',';
    first = false;
    platform::appendPrintForm(out, v);
  }
  out += "\r\n";
}

// Line breaks in a title would end the title line early and break the file.
std::string titleForFile(const std::string& title) {
  std::string out = title;
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = '?';
  }
  return out;
}

void splitTitleLine(const std::string& line, SongFileContent& out) {
  const size_t n = line.size();
  // ',' and digits are single bytes in UTF-8, so the test on the last two bytes
  // is a test on the last two characters.
  if (n > 1 && line[n - 2] == ',' && line[n - 1] >= '0' && line[n - 1] <= '9') {
    out.countModeDigit = line[n - 1] - '0';
    out.title = line.substr(0, n - 2);
  } else {
    out.countModeDigit.reset();
    out.title = line;
  }
}

}  // namespace

std::string formatSongFile(const Song& song) {
  const SongSettings& s = song.settings;
  platform::TextWriter w;
  w.write(titleForFile(s.title));
  w.writeLine(s.countMode == 1 ? ",1" : ",0");

  // The rest is ASCII numbers, built in one buffer.
  std::string body;
  body.reserve(11000);
  appendPrintFormLine(body, s.instrument, s.pattern + 1, s.tempoIndex);
  appendPrintFormLine(body, s.relative ? 1 : 0, s.key);
  for (const harmony::ChordCell& c : song.chart.cells) {
    appendPrintFormLine(body, c.root, c.third, c.fifth, c.seventh, c.ninth, c.eleventh,
                        c.thirteenth, c.bass);
  }
  // The markers are written as their labels show them, without blanks.
  const Markers m = markersOf(s);
  body += std::to_string(m.endBar) + "," + std::to_string(m.introBars) + "," +
          std::to_string(m.endingBars) + "," + std::to_string(m.playFrom) + "," +
          std::to_string(m.playTo) + "," + std::to_string(m.choruses) + "\r\n";
  // A song without its band is written as one was before bands.
  if (song.band.on) body += formatBandLine(song.band) + "\r\n";
  w.write(body);
  return w.bytes();
}

std::string outOfListMessage(const ValueOutOfList& v) {
  static constexpr const char* kTexts[] = {
      KOV_TR_NOOP("SongFile", "楽器 %1 は一覧にありません(%2..%3)"),
      KOV_TR_NOOP("SongFile", "テンポの行 %1 は一覧にありません(%2..%3)"),
      KOV_TR_NOOP("SongFile", "相対表示 %1 は一覧にありません(%2..%3)"),
      KOV_TR_NOOP("SongFile", "調 %1 は一覧にありません(%2..%3)"),
  };
  return platform::fillIn(
      platform::translate("SongFile", kTexts[v.field]),
      {std::to_string(v.value), std::to_string(v.first), std::to_string(v.last)});
}

platform::ErrorCode parseSongFile(std::string bytes, SongFileContent& out,
                                  ValueOutOfList* outOfList) {
  platform::TextReader r(std::move(bytes));
  SongFileContent c;
  // Whether `value` is one of the rows first..last; when not, says which.
  const auto listed = [outOfList](ValueOutOfList::Field field, int value, int first, int last) {
    if (inRange(value, first, last)) return true;
    if (outOfList) *outOfList = {field, value, first, last};
    return false;
  };

  std::string line;
  if (const platform::ErrorCode rc = r.readLine(line); rc != kOk) return rc;
  splitTitleLine(line, c);

  int16_t pattern = 0;
  if (const platform::ErrorCode rc = r.readInt16(c.instrument); rc != kOk) return rc;
  if (!listed(ValueOutOfList::kInstrument, c.instrument, 0, kInstruments - 1)) return kInvalidValue;
  if (const platform::ErrorCode rc = r.readInt16(pattern); rc != kOk) return rc;
  c.patternSlot = pattern - 1;
  if (const platform::ErrorCode rc = r.readInt16(c.tempoIndex); rc != kOk) return rc;
  if (!listed(ValueOutOfList::kTempoRow, c.tempoIndex, 0, kTempoRows - 1)) return kInvalidValue;

  int16_t relative = 0;
  if (const platform::ErrorCode rc = r.readInt16(relative); rc != kOk) return rc;
  if (!listed(ValueOutOfList::kRelative, relative, 0, 1)) return kInvalidValue;
  c.relative = relative == 1;
  if (const platform::ErrorCode rc = r.readInt16(c.key); rc != kOk) return rc;
  if (!listed(ValueOutOfList::kKey, c.key, 0, 11)) return kInvalidValue;

  for (harmony::ChordCell& cell : c.cells) {
    std::array<uint8_t, 8> b{};
    for (uint8_t& v : b) {
      if (const platform::ErrorCode rc = r.readByte(v); rc != kOk) return rc;
    }
    cell = harmony::ChordCell::fromBytes(b);
  }

  Markers& m = c.markers;
  for (int16_t* v : {&m.endBar, &m.introBars, &m.endingBars, &m.playFrom, &m.playTo, &m.choruses}) {
    if (const platform::ErrorCode rc = r.readInt16(*v); rc != kOk) return rc;
  }
  // Markers off their rules would send the shading and the play order outside
  // the chart; such a song loads with the markers of a cleared song instead.
  if (!markersValid(m)) {
    m = kClearedMarkers;
    c.markersReplaced = true;
  }

  // The band line, where there is one, follows the markers; a line that
  // does not read is passed over, as any other reader of the format does.
  r.skipRestOfLine();
  while (!r.atEnd()) {
    if (r.readLine(line) != kOk) break;
    if (const std::optional<SongBand> band = parseBandLine(line)) {
      c.band = *band;
      break;
    }
  }

  out = std::move(c);
  return kOk;
}

std::string formatBandLine(const SongBand& band) {
  std::string line(kBandLineTag);
  line += band.style;
  for (uint8_t level : band.levels) line += "," + std::to_string(level);
  line += band.humanise ? ",1" : ",0";
  return line;
}

std::optional<SongBand> parseBandLine(std::string_view line) {
  if (!line.starts_with(kBandLineTag)) return std::nullopt;
  line.remove_prefix(kBandLineTag.size());
  std::vector<std::string_view> fields;
  while (true) {
    const size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (fields.size() != 6) return std::nullopt;
  SongBand band;
  band.on = true;
  band.style = std::string(fields[0]);
  auto number = [](std::string_view text, int hi, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 0 &&
           out <= hi;
  };
  for (size_t i = 0; i < band.levels.size(); ++i) {
    int level = 0;
    if (!number(fields[i + 1], 127, level)) return std::nullopt;
    band.levels[i] = static_cast<uint8_t>(level);
  }
  int humanise = 0;
  if (!number(fields[5], 1, humanise)) return std::nullopt;
  band.humanise = humanise == 1;
  return band;
}

int patternRowForSlot(std::span<const int> listedSlots, int slot) {
  if (listedSlots.empty()) return -1;
  for (size_t row = 1; row < listedSlots.size(); ++row) {
    if (listedSlots[row] == slot) return static_cast<int>(row);
  }
  return 0;
}

void SongLoadTarget::setFilePath(const std::string& path) {
  song_.filePath = path;
}

void SongLoadTarget::setTitle(const std::string& title) {
  song_.settings.title = title;
}

void SongLoadTarget::setCountModeDigit(int digit) {
  SetCountModeFromDigit(song_, digit);
}

void SongLoadTarget::setInstrument(int16_t instrument) {
  song_.settings.instrument = instrument;
}

void SongLoadTarget::selectPatternSlot(int slot) {
  if (listedSlots_ == nullptr) {
    song_.settings.pattern = static_cast<int16_t>(inRange(slot, 0, 39) ? slot : 0);
    return;
  }
  const int row = patternRowForSlot(*listedSlots_, slot);
  if (row >= 0) song_.settings.pattern = static_cast<int16_t>((*listedSlots_)[row]);
}

void SongLoadTarget::setTempoIndex(int16_t tempoIndex) {
  song_.settings.tempoIndex = tempoIndex;
}

void SongLoadTarget::setRelative(bool relative) {
  song_.settings.relative = relative;
}

void SongLoadTarget::setKey(int16_t key) {
  song_.settings.key = key;
}

void SongLoadTarget::setCell(int index, const harmony::ChordCell& cell) {
  song_.chart.cells[static_cast<size_t>(index)] = cell;
}

void SongLoadTarget::emptyCell(int index) {
  song_.chart.cells[static_cast<size_t>(index)].root = 0;
}

void SongLoadTarget::setMarkers(const Markers& markers) {
  kov::song::setMarkers(song_.settings, markers);
}

void SongLoadTarget::setBand(const SongBand& band) {
  song_.band = band;
}

void applySongFile(const SongFileContent& c, const std::string& path, SongLoadTarget& target) {
  target.setFilePath(path);
  target.setTitle(c.title);
  if (c.countModeDigit) target.setCountModeDigit(*c.countModeDigit);
  target.setInstrument(c.instrument);
  target.selectPatternSlot(c.patternSlot);
  target.setTempoIndex(c.tempoIndex);
  target.setRelative(c.relative);
  target.setKey(c.key);
  for (int i = 0; i < kCells; ++i) {
    const harmony::ChordCell& cell = c.cells[static_cast<size_t>(i)];
    if (cell.empty()) {
      target.emptyCell(i);
    } else {
      target.setCell(i, cell);
    }
  }
  target.setMarkers(c.markers);
  target.setBand(c.band);
}

SongFileResult LoadSong(const std::string& path, SongLoadTarget& target) {
  std::string bytes;
  platform::ErrorCode code = platform::readWholeFile(path, bytes);
  SongFileContent content;
  ValueOutOfList outOfList;
  if (code == kOk) code = parseSongFile(std::move(bytes), content, &outOfList);
  if (code == kInvalidValue) {
    const std::string why = outOfListMessage(outOfList);
    return {code, fileFailureMessage({.operation = platform::FileOperation::kLoadSong,
                                      .code = code,
                                      .description = why})};
  }
  if (code == platform::kAccessDenied) {
    // readWholeFile refuses what is no regular file as access denied; the
    // user is told what it is rather than that it is read-only.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return {code, S_ISDIR(info.st_mode)
                        ? platform::translate("SongFile", "フォルダなので曲として読めません")
                        : platform::translate("SongFile",
                                              "通常のファイルではない(FIFOやデバイスなど)ので"
                                              "曲として読めません")};
    }
  }
  if (code != kOk) return {code, fileFailureMessage({platform::FileOperation::kLoadSong, code})};
  applySongFile(content, path, target);
  return {};
}

SongFileResult LoadSong(Song& song, const std::string& path, const std::vector<int>* listedSlots) {
  SongLoadTarget target(song, listedSlots);
  return LoadSong(path, target);
}

SongFileResult SaveSong(Song& song, const std::string& path) {
  const platform::ErrorCode code = platform::writeFileAtomic(path, formatSongFile(song));
  if (code != kOk) return {code, fileFailureMessage({platform::FileOperation::kSaveSong, code})};
  song.filePath = path;
  return {};
}

std::optional<std::string> checkSaveName(std::string_view path) {
  std::string name(path.substr(0, path.find('\0')));
  if (name.empty()) return std::nullopt;  // a cancelled dialog saves nothing
  if (name.find('.') == std::string::npos) name += ".kov";
  if (name.size() < 4) return std::nullopt;
  std::string tail = name.substr(name.size() - 4);
  for (char& ch : tail) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  if (tail != ".kov") return std::nullopt;
  return name;
}

}  // namespace kov::song
