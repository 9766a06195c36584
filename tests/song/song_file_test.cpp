#include "song/song_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "song/block_edits.h"
#include "song_test_support.h"

namespace kov::song {
namespace {

namespace fs = std::filesystem;
using harmony::ChordCell;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kov-song-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string fixture(const std::string& name) {
  return std::string(KOV_TEST_DATA_DIR) + "/song/" + name;
}

Song bluesSong() {
  Song song;
  song.settings.title = "Blues";
  song.settings.tempoIndex = 10;
  song.chart.cells[0] = ChordCell::fromBytes({1, 0, 0, 1, 0, 0, 0, 0});  // C7
  setMarkers(song.settings, {12, 0, 0, 1, 12, 3});
  return song;
}

// A song that uses every field, with non-default values everywhere and
// stale-free empty cells, so a round trip must give it back exactly.
Song richSong() {
  Song song;
  song.settings.title = "枯葉";
  song.settings.instrument = 30;
  song.settings.pattern = 39;
  song.settings.tempoIndex = 45;
  song.settings.relative = true;
  song.settings.key = 11;
  song.settings.countMode = 1;
  setMarkers(song.settings, {64, 8, 12, 5, 60, 6});
  for (int i = 0; i < kCells; i += 3) {
    song.chart.cells[static_cast<size_t>(i)] = ChordCell::fromBytes(
        {static_cast<uint8_t>(i % 12 + 1), static_cast<uint8_t>(i % 5), static_cast<uint8_t>(i % 3),
         static_cast<uint8_t>(i % 4), static_cast<uint8_t>(i % 4), static_cast<uint8_t>(i % 3),
         static_cast<uint8_t>(i % 3), static_cast<uint8_t>(i == 3 ? 255 : i % 13)});
  }
  return song;
}

// Lines of a song file without their CR LF.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Records every value a load hands over, then stores it like the default.
class RecordingTarget : public SongLoadTarget {
 public:
  using SongLoadTarget::SongLoadTarget;
  std::vector<std::string> calls;

  void setFilePath(const std::string& p) override {
    calls.push_back("path " + p);
    SongLoadTarget::setFilePath(p);
  }
  void setTitle(const std::string& t) override {
    calls.push_back("title " + t);
    SongLoadTarget::setTitle(t);
  }
  void setCountModeDigit(int d) override {
    calls.push_back("digit " + std::to_string(d));
    SongLoadTarget::setCountModeDigit(d);
  }
  void setInstrument(int16_t v) override {
    calls.push_back("instrument " + std::to_string(v));
    SongLoadTarget::setInstrument(v);
  }
  void selectPatternSlot(int v) override {
    calls.push_back("slot " + std::to_string(v));
    SongLoadTarget::selectPatternSlot(v);
  }
  void setTempoIndex(int16_t v) override {
    calls.push_back("tempo " + std::to_string(v));
    SongLoadTarget::setTempoIndex(v);
  }
  void setRelative(bool v) override {
    calls.push_back(std::string("relative ") + (v ? "1" : "0"));
    SongLoadTarget::setRelative(v);
  }
  void setKey(int16_t v) override {
    calls.push_back("key " + std::to_string(v));
    SongLoadTarget::setKey(v);
  }
  void setCell(int i, const ChordCell& c) override {
    calls.push_back("cell " + std::to_string(i) + " root " + std::to_string(c.root));
    SongLoadTarget::setCell(i, c);
  }
  void emptyCell(int i) override {
    calls.push_back("empty " + std::to_string(i));
    SongLoadTarget::emptyCell(i);
  }
  void setMarkers(const Markers& m) override {
    calls.push_back("markers " + std::to_string(m.endBar));
    SongLoadTarget::setMarkers(m);
  }
};

// --- writing ---------------------------------------------------------------

TEST(SongFileWrite, BluesIsWrittenByteForByte) {
  const std::string expected = readFile(fixture("blues.kov"));
  ASSERT_FALSE(expected.empty());
  Song song = bluesSong();
  EXPECT_EQ(formatSongFile(song), expected);

  TempDir dir;
  const std::string path = dir.file("blues.kov");
  const SongFileResult result = SaveSong(song, path);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(readFile(path), expected);
  EXPECT_EQ(song.filePath, path);
}

TEST(SongFileWrite, LinesAndPrintForms) {
  Song song = richSong();
  song.chart.cells[1] = ChordCell::fromBytes({0, 4, 2, 3, 3, 2, 2, 12});  // empty, stale bytes
  const std::string bytes = formatSongFile(song);
  const std::vector<std::string> lines = linesOf(bytes);
  ASSERT_EQ(lines.size(), 292u);
  EXPECT_EQ(bytes.find('\n', 0), bytes.find("\r\n") + 1);
  size_t bareLf = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    bareLf += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
  EXPECT_EQ(bareLf, 0u);
  EXPECT_EQ(lines[0], "\x8c\xcd\x97\x74,1");  // 枯葉 in CP932
  EXPECT_EQ(lines[1], " 30 , 40 , 45 ");
  EXPECT_EQ(lines[2], " 1 , 11 ");
  EXPECT_EQ(lines[3], " 1 , 0 , 0 , 0 , 0 , 0 , 0 , 0 ");
  EXPECT_EQ(lines[4], " 0 , 4 , 2 , 3 , 3 , 2 , 2 , 12 ");  // an empty cell keeps its bytes
  EXPECT_EQ(lines[6], " 4 , 3 , 0 , 3 , 3 , 0 , 0 , 255 ");
  EXPECT_EQ(lines[291], "64,8,12,5,60,6");

  // Values no song should hold still take the platform's print form.
  song.settings.instrument = -5;
  song.settings.pattern = 32766;
  song.settings.tempoIndex = -32768;
  EXPECT_EQ(linesOf(formatSongFile(song))[1], platform::printForm(-5) + "," +
                                                  platform::printForm(32767) + "," +
                                                  platform::printForm(-32768));
}

TEST(SongFileWrite, TitleLineForms) {
  struct Case {
    std::string title;
    int16_t countMode;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"A, B", 0, "A, B,0"},
      {"", 0, ",0"},
      {"", 1, ",1"},
      {"X,7", 0, "X,7,0"},
      {"ソ表", 1, "\x83\x5c\x95\x5c,1"},  // trail bytes 0x5C stay as they are
      {"😀 ok", 0, "? ok,0"},              // not in CP932
      {"two\nlines\r", 0, "two?lines?,0"},
  };
  for (const Case& c : cases) {
    Song song;
    song.settings.title = c.title;
    song.settings.countMode = c.countMode;
    const std::vector<std::string> lines = linesOf(formatSongFile(song));
    ASSERT_EQ(lines.size(), 292u) << c.title;
    EXPECT_EQ(lines[0], c.line) << c.title;
  }
}

// --- reading ----------------------------------------------------------------

TEST(SongFileRead, BluesLoads) {
  Song song;
  const std::string path = fixture("blues.kov");
  const SongFileResult result = LoadSong(song, path);
  ASSERT_TRUE(result.ok()) << result.message;
  Song expected = bluesSong();
  expected.filePath = path;
  EXPECT_EQ(song, expected);
}

TEST(SongFileRead, SavedSongsLoadBackUnchanged) {
  std::vector<std::pair<const char*, Song>> songs;
  songs.emplace_back("rich, relative, Japanese title", richSong());
  for (const char* title : {"A, B", "", "X,7", "ソ表", "Take 5", ",", "5",
                            "あいうえおかきくけこさしすせそたちつてと"}) {
    Song s = bluesSong();
    s.settings.title = title;
    s.settings.countMode = 1;
    songs.emplace_back(title, s);
  }
  Song cleared = richSong();
  ClearSong(cleared);
  for (auto& cell : cleared.chart.cells) cell = ChordCell{};
  songs.emplace_back("cleared", cleared);

  TempDir dir;
  for (auto& [name, original] : songs) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("song.kov");
    ASSERT_TRUE(SaveSong(original, path).ok());
    Song loaded;
    loaded.settings.countMode = 1 - original.settings.countMode;
    const SongFileResult result = LoadSong(loaded, path);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(loaded, original);
  }
}

// Every END, intro and ending, each with one of four play ranges in turn and
// every chorus count in turn.
TEST(SongFileRead, EveryMarkerLayoutRoundTrips) {
  Song song = richSong();
  int turn = 0;
  for (int e = 4; e <= 72; e += 4) {
    for (int i = 0; i < e; i += 4) {
      for (int n = 0; e - i - 2 * n >= 4; n += 4, ++turn) {
        const int mid = (e / 8) * 4;  // a row boundary inside the song
        const std::pair<int, int> ranges[] = {
            {1, e}, {1, 4}, {e - 3, e}, {mid == 0 ? 1 : mid + 1, mid == 0 ? 4 : e}};
        const auto [f, t] = ranges[turn % 4];
        const Markers m{static_cast<int16_t>(e), static_cast<int16_t>(i),
                        static_cast<int16_t>(n), static_cast<int16_t>(f),
                        static_cast<int16_t>(t), static_cast<int16_t>(turn % 6 + 1)};
        setMarkers(song.settings, m);
        SongFileContent content;
        ASSERT_EQ(parseSongFile(formatSongFile(song), content), platform::kOk);
        EXPECT_FALSE(content.markersReplaced);
        ASSERT_EQ(content.markers, m);
      }
    }
  }
}

TEST(SongFileRead, TitleLineSuffixRule) {
  struct Case {
    std::string line;  // UTF-8; ASCII except where noted
    std::string title;
    std::optional<int> digit;
  };
  const std::vector<Case> cases = {
      {"A, B,0", "A, B", 0}, {",0", "", 0},       {"Song", "Song", {}}, {"Take 5", "Take 5", {}},
      {"X,7", "X", 7},       {"A", "A", {}},      {",", ",", {}},       {"5", "5", {}},
      {",,3", ",", 3},       {"X,7,1", "X,7", 1}, {"a,b", "a,b", {}},   {"X, 7", "X, 7", {}},
      {"", "", {}},
  };
  const std::vector<std::string> rest = [] {
    std::vector<std::string> lines = linesOf(readFile(fixture("blues.kov")));
    lines.erase(lines.begin());
    return lines;
  }();
  for (const Case& c : cases) {
    std::vector<std::string> lines = rest;
    lines.insert(lines.begin(), c.line);
    SongFileContent content;
    ASSERT_EQ(parseSongFile(joinLines(lines), content), platform::kOk) << c.line;
    EXPECT_EQ(content.title, c.title) << c.line;
    EXPECT_EQ(content.countModeDigit, c.digit) << c.line;
  }
  // A Japanese title read from CP932.
  std::vector<std::string> lines = rest;
  lines.insert(lines.begin(), "\x8c\xcd\x97\x74,4");
  SongFileContent content;
  ASSERT_EQ(parseSongFile(joinLines(lines), content), platform::kOk);
  EXPECT_EQ(content.title, "枯葉");
  EXPECT_EQ(content.countModeDigit, 4);
}

TEST(SongFileRead, CountModeFollowsTheSuffixOrStays) {
  struct Case {
    std::string line;
    int16_t before;
    int16_t after;
  };
  const std::vector<Case> cases = {{"Song", 1, 1}, {"Song", 0, 0}, {"X,7", 0, 1},
                                   {"X,3", 0, 1},  {"X,4", 1, 0},  {",0", 1, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> lines = linesOf(readFile(fixture("blues.kov")));
    lines[0] = c.line;
    const std::string path = dir.file("t.kov");
    writeFile(path, joinLines(lines));
    Song song;
    song.settings.countMode = c.before;
    ASSERT_TRUE(LoadSong(song, path).ok());
    EXPECT_EQ(song.settings.countMode, c.after) << c.line << " from " << c.before;
  }
}

// The field stream ignores how the numbers are spread over lines.
TEST(SongFileRead, FieldsSplitOverLinesDifferentlyAreReadInOrder) {
  const Song song = richSong();
  const std::string canonical = formatSongFile(song);
  std::vector<std::string> lines = linesOf(canonical);
  const std::string titleLine = lines[0] + "\r\n";
  std::vector<std::string> fields;
  for (size_t l = 1; l < lines.size(); ++l) {
    std::stringstream ss(lines[l]);
    std::string field;
    while (std::getline(ss, field, ',')) {
      field.erase(0, field.find_first_not_of(' '));
      field.erase(field.find_last_not_of(' ') + 1);
      fields.push_back(field);
    }
  }
  ASSERT_EQ(fields.size(), 3u + 2u + 288u * 8u + 6u);

  auto build = [&](const std::function<std::string(size_t, const std::string&)>& piece) {
    std::string out = titleLine;
    for (size_t k = 0; k < fields.size(); ++k) out += piece(k, fields[k]);
    return out;
  };
  const std::vector<std::pair<const char*, std::string>> variants = {
      {"one long line", build([&](size_t k, const std::string& f) {
         return f + (k + 1 < fields.size() ? "," : "\r\n");
       })},
      {"one field a line", build([](size_t, const std::string& f) { return f + "\r\n"; })},
      {"LF only, blanks and tabs", build([](size_t k, const std::string& f) {
         return std::string(k % 3, ' ') + "\t" + f + "  " + (k % 2 ? "," : "\n");
       })},
      {"comma then line end", build([](size_t k, const std::string& f) {
         return " " + f + (k % 5 == 4 ? " ,\r\n" : " , ");
       })},
      {"blank separated", build([](size_t, const std::string& f) { return f + "   "; })},
      {"no line end at the end", canonical.substr(0, canonical.size() - 2)},
  };
  SongFileContent expected;
  ASSERT_EQ(parseSongFile(canonical, expected), platform::kOk);
  for (const auto& [name, bytes] : variants) {
    SCOPED_TRACE(name);
    SongFileContent content;
    ASSERT_EQ(parseSongFile(bytes, content), platform::kOk);
    EXPECT_EQ(content.cells, expected.cells);
    EXPECT_EQ(content.markers, expected.markers);
    EXPECT_EQ(content.instrument, 30);
    EXPECT_EQ(content.patternSlot, 39);
    EXPECT_EQ(content.tempoIndex, 45);
    EXPECT_TRUE(content.relative);
    EXPECT_EQ(content.key, 11);
    EXPECT_EQ(content.title, "枯葉");
  }
}

TEST(SongFileRead, EmptyCellLinesSetOnlyTheRoot) {
  std::vector<std::string> lines = linesOf(readFile(fixture("blues.kov")));
  lines[3 + 5] = " 0 , 4 , 2 , 3 , 3 , 2 , 2 , 12 ";
  lines[3 + 6] = " 2 , 1 , 0 , 0 , 0 , 0 , 0 , 0 ";
  TempDir dir;
  const std::string path = dir.file("stale.kov");
  writeFile(path, joinLines(lines));

  Song song;
  const ChordCell stale = ChordCell::fromBytes({7, 1, 2, 3, 1, 1, 1, 3});
  song.chart.cells[5] = stale;
  song.chart.cells[6] = stale;
  ASSERT_TRUE(LoadSong(song, path).ok());
  EXPECT_EQ(song.chart.cells[5], ChordCell::fromBytes({0, 1, 2, 3, 1, 1, 1, 3}));
  EXPECT_EQ(song.chart.cells[6], ChordCell::fromBytes({2, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(SongFileRead, PatternSlotGoesThroughThePatternList) {
  struct Case {
    const char* name;
    std::vector<int> listed;  // row data of the list's rows
    bool noList;
    int fileNumber;  // slot + 1, as the file holds it
    int16_t expected;
  };
  const std::vector<Case> cases = {
      {"listed slot", {3, 7, 12}, false, 8, 7},
      {"last row", {3, 7, 12}, false, 13, 12},
      {"first row", {3, 7, 12}, false, 4, 3},
      {"unlisted slot selects the first row", {3, 7, 12}, false, 6, 3},
      {"slot -1 selects the first row", {3, 7, 12}, false, 0, 3},
      {"first of two equal rows", {7, 3, 3}, false, 4, 3},
      {"empty list leaves the pattern", {}, false, 8, 21},
      {"no list: slot 39", {}, true, 40, 39},
      {"no list: slot 40 gives 0", {}, true, 41, 0},
      {"no list: slot -1 gives 0", {}, true, 0, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = linesOf(readFile(fixture("blues.kov")));
    lines[1] = " 0 , " + std::to_string(c.fileNumber) + " , 10 ";
    const std::string path = dir.file("p.kov");
    writeFile(path, joinLines(lines));
    const std::vector<int> list(c.listed);
    Song song;
    song.settings.pattern = 21;
    ASSERT_TRUE(LoadSong(song, path, c.noList ? nullptr : &list).ok());
    EXPECT_EQ(song.settings.pattern, c.expected);
  }
  const std::vector<int> list{5, 9, 9};
  EXPECT_EQ(patternRowForSlot(list, 9), 1);
  EXPECT_EQ(patternRowForSlot(list, 5), 0);
  EXPECT_EQ(patternRowForSlot(list, 30), 0);
  EXPECT_EQ(patternRowForSlot({}, 5), -1);
}

TEST(SongFileRead, ValuesArriveInFileOrder) {
  Song song;
  RecordingTarget target(song);
  const std::string path = fixture("blues.kov");
  ASSERT_TRUE(LoadSong(path, target).ok());
  ASSERT_EQ(target.calls.size(), 8u + 288u + 1u);
  const std::vector<std::string> head(target.calls.begin(), target.calls.begin() + 9);
  EXPECT_EQ(head, (std::vector<std::string>{"path " + path, "title Blues", "digit 0",
                                            "instrument 0", "slot 0", "tempo 10", "relative 0",
                                            "key 0", "cell 0 root 1"}));
  for (int i = 1; i < kCells; ++i) {
    EXPECT_EQ(target.calls[static_cast<size_t>(8 + i)], "empty " + std::to_string(i));
  }
  EXPECT_EQ(target.calls.back(), "markers 12");

  // Without a suffix the count mode is not handed over at all.
  TempDir dir;
  std::vector<std::string> lines = linesOf(readFile(path));
  lines[0] = "Blues";
  writeFile(dir.file("b.kov"), joinLines(lines));
  RecordingTarget second(song);
  ASSERT_TRUE(LoadSong(dir.file("b.kov"), second).ok());
  EXPECT_EQ(second.calls[2], "instrument 0");
}

TEST(SongFileRead, CopiedRowsSurviveLoadingAnotherSong) {
  Song song = richSong();
  RowClipboard clip;
  CopyRow(song, 0, clip);
  ASSERT_TRUE(LoadSong(song, fixture("blues.kov")).ok());
  PasteRow(song, 0, clip);
  for (int k = 0; k < kCellsPerRow; ++k) {
    EXPECT_EQ(song.chart.cells[static_cast<size_t>(k)],
              richSong().chart.cells[static_cast<size_t>(k)]);
  }
  EXPECT_EQ(song.chart.cells[16], bluesSong().chart.cells[0]);
}

// --- failures --------------------------------------------------------------

// The song a failed load must leave exactly as it was.
Song songBeforeLoad() {
  Song song = richSong();
  song.chart.cells[1] = ChordCell::fromBytes({0, 4, 2, 3, 3, 2, 2, 12});
  song.filePath = "/old/place/old.kov";
  return song;
}

std::string loadMessage(int code) {
  return "エラーが発生しました(" + std::to_string(code) + ")" +
         platform::describeError(static_cast<platform::ErrorCode>(code));
}

void expectFailedLoad(const std::string& path, platform::ErrorCode code,
                      const std::string& message) {
  Song song = songBeforeLoad();
  const Song before = song;
  RecordingTarget target(song);
  const SongFileResult result = LoadSong(path, target);
  EXPECT_EQ(result.code, code);
  EXPECT_EQ(result.message, message);
  EXPECT_TRUE(target.calls.empty()) << target.calls.front();
  EXPECT_EQ(song, before);
}

TEST(SongFileFailure, BadContentFailsWholeAndChangesNothing) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(Lines&)> damage;
    platform::ErrorCode code;
    // What the message says after the code, where it names the value
    // rather than the code's description.
    const char* says = nullptr;
  };
  const std::vector<Case> cases = {
      {"empty file", [](Lines& l) { l.clear(); }, platform::kInputPastEnd},
      {"title line only", [](Lines& l) { l.resize(1); }, platform::kInputPastEnd},
      {"287 cell lines", [](Lines& l) { l.erase(l.begin() + 290); }, platform::kInputPastEnd},
      {"five markers", [](Lines& l) { l[291] = "12,0,0,1,12"; }, platform::kInputPastEnd},
      {"letters", [](Lines& l) { l[1] = " x , 1 , 10 "; }, platform::kTypeMismatch},
      {"decimal point in a cell", [](Lines& l) { l[10] = " 1.5 , 0 , 0 , 0 , 0 , 0 , 0 , 0 "; },
       platform::kTypeMismatch},
      {"missing field", [](Lines& l) { l[2] = " 0 ,, 0 "; }, platform::kTypeMismatch},
      {"garbage marker", [](Lines& l) { l[291] = "12,0,0,1,12,3x"; }, platform::kTypeMismatch},
      {"instrument past 16 bits", [](Lines& l) { l[1] = " 40000 , 1 , 10 "; }, platform::kOverflow},
      {"pattern past 16 bits", [](Lines& l) { l[1] = " 0 , -32769 , 10 "; }, platform::kOverflow},
      {"cell byte 256", [](Lines& l) { l[200] = " 1 , 256 , 0 , 0 , 0 , 0 , 0 , 0 "; },
       platform::kOverflow},
      {"cell byte -1", [](Lines& l) { l[290] = " 0 , 0 , 0 , 0 , 0 , 0 , 0 , -1 "; },
       platform::kOverflow},
      {"marker past 16 bits", [](Lines& l) { l[291] = "99999,0,0,1,12,3"; }, platform::kOverflow},
      {"instrument 31", [](Lines& l) { l[1] = " 31 , 1 , 10 "; }, platform::kInvalidValue,
       "楽器 31 は一覧にありません(0..30)"},
      {"instrument -1", [](Lines& l) { l[1] = "-1 , 1 , 10 "; }, platform::kInvalidValue,
       "楽器 -1 は一覧にありません(0..30)"},
      {"tempo row 46", [](Lines& l) { l[1] = " 0 , 1 , 46 "; }, platform::kInvalidValue,
       "テンポの行 46 は一覧にありません(0..45)"},
      {"tempo row -1", [](Lines& l) { l[1] = " 0 , 1 ,-1 "; }, platform::kInvalidValue,
       "テンポの行 -1 は一覧にありません(0..45)"},
      {"key 12", [](Lines& l) { l[2] = " 0 , 12 "; }, platform::kInvalidValue,
       "調 12 は一覧にありません(0..11)"},
      {"key -1", [](Lines& l) { l[2] = " 0 ,-1 "; }, platform::kInvalidValue,
       "調 -1 は一覧にありません(0..11)"},
      {"relative 2", [](Lines& l) { l[2] = " 2 , 0 "; }, platform::kInvalidValue,
       "相対表示 2 は一覧にありません(0..1)"},
      {"relative -1", [](Lines& l) { l[2] = "-1 , 0 "; }, platform::kInvalidValue,
       "相対表示 -1 は一覧にありません(0..1)"},
      {"first failure in file order",
       [](Lines& l) {
         l[1] = " 31 , 1 , 10 ";
         l.resize(3);
       },
       platform::kInvalidValue, "楽器 31 は一覧にありません(0..30)"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = linesOf(formatSongFile(bluesSong()));
    c.damage(lines);
    const std::string path = dir.file("bad.kov");
    writeFile(path, joinLines(lines));
    expectFailedLoad(path, c.code,
                     c.says ? "エラーが発生しました(380)" + std::string(c.says)
                            : loadMessage(platform::number(c.code)));
  }
}

TEST(SongFileFailure, UnopenableFilesFailAndChangeNothing) {
  TempDir dir;
  expectFailedLoad(dir.file("missing.kov"), platform::kFileNotFound,
                   "エラーが発生しました(53)" + platform::describeError(platform::kFileNotFound));
  // A folder or a FIFO of that name is said to be what it is.
  const std::string folder = dir.file("folder.kov");
  const std::string fifo = dir.file("fifo.kov");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  expectFailedLoad(folder, platform::kAccessDenied, "フォルダなので曲として読めません");
  expectFailedLoad(dir.file(""), platform::kAccessDenied, "フォルダなので曲として読めません");
  expectFailedLoad(fifo, platform::kAccessDenied,
                   "通常のファイルではない(FIFOやデバイスなど)ので曲として読めません");
}

TEST(SongFileFailure, UnreadableFileIsReadOnly) {
  TempDir dir;
  const std::string path = dir.file("locked.kov");
  writeFile(path, formatSongFile(bluesSong()));
  ::chmod(path.c_str(), 0);
  const test::ChildAnswer answer = test::runWithoutPrivileges([&]() -> std::string {
    expectFailedLoad(path, platform::kAccessDenied, "読み取り専用です");
    return ::testing::Test::HasFailure() ? test::kChildCheckFailed : "";
  });
  if (test::isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
}

TEST(SongFileRead, MarkersOffTheRulesLoadAsAClearedSong) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"END past 72", "76,0,0,1,72,3"},
      {"END off the grid", "70,0,0,1,68,3"},
      {"END 0", "0,0,0,1,4,3"},
      {"intro longer than the song", "12,16,0,1,12,3"},
      {"negative intro", "72,-4,0,1,72,3"},
      {"no body row", "72,8,30,1,72,3"},
      {"from off a row", "72,0,0,2,72,3"},
      {"to past END", "40,0,0,1,44,3"},
      {"choruses 0", "72,0,0,1,72,0"},
      {"choruses 7", "72,0,0,1,72,7"},
      {"negative to", "72,0,0,1,-8,3"},
  };
  TempDir dir;
  for (const auto& [name, markerLine] : cases) {
    SCOPED_TRACE(name);
    Song original = richSong();
    std::vector<std::string> lines = linesOf(formatSongFile(original));
    lines[291] = markerLine;
    const std::string path = dir.file("m.kov");
    writeFile(path, joinLines(lines));

    SongFileContent content;
    ASSERT_EQ(parseSongFile(joinLines(lines), content), platform::kOk);
    EXPECT_TRUE(content.markersReplaced);

    Song song;
    setMarkers(song.settings, {40, 4, 4, 5, 20, 2});
    const SongFileResult result = LoadSong(song, path);
    ASSERT_TRUE(result.ok()) << result.message;
    Song expected = original;
    setMarkers(expected.settings, {72, 0, 0, 1, 72, 3});
    expected.filePath = path;
    EXPECT_EQ(song, expected);
  }
}

// --- saving ------------------------------------------------------------------

TEST(SongFileSave, FailedSaveKeepsTheOldFileAndPath) {
  TempDir dir;
  Song song = richSong();
  song.filePath = "/before/save.kov";

  // A folder where the file should be: access refused.
  fs::create_directory(dir.file("taken.kov"));
  SongFileResult result = SaveSong(song, dir.file("taken.kov"));
  EXPECT_EQ(result.code, platform::kAccessDenied);
  EXPECT_EQ(result.message, "読み取り専用です");
  EXPECT_EQ(song.filePath, "/before/save.kov");
  EXPECT_TRUE(fs::is_directory(dir.file("taken.kov")));

  // A folder that does not exist.
  result = SaveSong(song, dir.file("nowhere/song.kov"));
  EXPECT_EQ(result.code, platform::kPathNotFound);
  EXPECT_EQ(result.message, "エラーが発生しました(76)");
  EXPECT_EQ(song.filePath, "/before/save.kov");
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}

TEST(SongFileSave, ReadOnlyFileIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("old.kov");
  const std::string old = formatSongFile(bluesSong());
  writeFile(path, old);
  ::chmod(path.c_str(), 0444);
  const test::ChildAnswer answer = test::runWithoutPrivileges([&]() -> std::string {
    Song song = richSong();
    const SongFileResult result = SaveSong(song, path);
    EXPECT_EQ(result.code, platform::kAccessDenied);
    EXPECT_EQ(result.message, "読み取り専用です");
    EXPECT_EQ(song.filePath, "");
    return ::testing::Test::HasFailure() ? test::kChildCheckFailed : "";
  });
  if (test::isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(readFile(path), old);
}

TEST(SongFileSave, ReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.file("song.kov");
  writeFile(path, "old content that is longer than nothing");
  Song song = bluesSong();
  ASSERT_TRUE(SaveSong(song, path).ok());
  EXPECT_EQ(readFile(path), readFile(fixture("blues.kov")));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(SongFileSave, NameRule) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"song", "song.kov"},
      {"/home/u/songs/blues", "/home/u/songs/blues.kov"},
      {"SONG.KOV", "SONG.KOV"},
      {"a.Kov", "a.Kov"},
      {"kov", "kov.kov"},
      {".kov", ".kov"},
      {"song.kov.kov", "song.kov.kov"},
      {std::string("x.kov\0junk", 10), "x.kov"},
      {std::string("blues\0.txt", 10), "blues.kov"},
      {"song.txt", std::nullopt},
      {"/tmp/a.b/song", std::nullopt},
      {"song.", std::nullopt},
      {"song.kov.bak", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(checkSaveName(path), expected) << path;
  }
  EXPECT_EQ(kBadFileNameMessage, "正しいファイル名を指定して下さい");
}

}  // namespace
}  // namespace kov::song

namespace kov::song {
namespace {

TEST(SongFileBand, TheBandIsALineAfterTheMarkers) {
  const std::string plain = formatSongFile(bluesSong());
  struct Case {
    const char* name;
    SongBand band;
    std::string line;  // "" for no line
  };
  SongBand swing;
  swing.on = true;
  swing.style = "swing";
  SongBand mixed = swing;
  mixed.style = "";
  mixed.levels = {100, 0, 127, 64};
  mixed.humanise = false;
  SongBand offWithLevels = mixed;
  offWithLevels.on = false;
  for (const Case& c : {Case{"off", SongBand{}, ""}, Case{"off with levels set", offWithLevels, ""},
                        Case{"swing", swing, "BAND,swing,127,127,127,127,1\r\n"},
                        Case{"the pattern's style, mixed", mixed, "BAND,,100,0,127,64,0\r\n"}}) {
    SCOPED_TRACE(c.name);
    Song song = bluesSong();
    song.band = c.band;
    const std::string bytes = formatSongFile(song);
    // The 292 lines stay as they are; the band only adds a line after them.
    EXPECT_EQ(bytes, plain + c.line);

    TempDir dir;
    const std::string path = dir.file("band.kov");
    ASSERT_TRUE(SaveSong(song, path).ok());
    Song loaded;
    loaded.band.on = true;  // a band from before is replaced
    ASSERT_TRUE(LoadSong(loaded, path).ok());
    EXPECT_EQ(loaded.band, c.band.on ? c.band : SongBand{});
  }
}

TEST(SongFileBand, ALineThatDoesNotReadLeavesTheBandOff) {
  const std::string plain = formatSongFile(bluesSong());
  for (const char* line : {"BAND,swing,127,127,127\r\n", "BAND,swing,128,127,127,127,1\r\n",
                           "BAND,swing,1,2,3,4,2\r\n", "BAND,swing,a,2,3,4,1\r\n",
                           "band,swing,127,127,127,127,1\r\n", "\r\n", "anything\r\n"}) {
    SCOPED_TRACE(line);
    SongFileContent content;
    ASSERT_EQ(parseSongFile(plain + line, content), platform::kOk);
    EXPECT_EQ(content.band, SongBand{});
  }
  // Found after other lines too, and the last line needs no line end.
  SongFileContent content;
  ASSERT_EQ(parseSongFile(plain + "\r\nBAND,rock,1,2,3,4,0", content), platform::kOk);
  EXPECT_TRUE(content.band.on);
  EXPECT_EQ(content.band.style, "rock");
  EXPECT_EQ(content.band.levels, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_FALSE(content.band.humanise);
}

}  // namespace
}  // namespace kov::song
