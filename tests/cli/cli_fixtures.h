#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kov_render.h"
#include "harmony/chord_cell.h"
#include "patterns/pattern_bank.h"
#include "patterns/pattern_file.h"
#include "platform/text_file.h"
#include "render/audio_file.h"
#include "song/song.h"
#include "song/song_file.h"
#include "test_soundfont.h"

namespace kov::test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kov-cli-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // Every name in the folder, temporary files included.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

inline harmony::ChordCell chord(uint8_t root, uint8_t third = 0, uint8_t seventh = 0,
                                uint8_t bass = 0) {
  harmony::ChordCell c;
  c.root = root;
  c.third = third;
  c.seventh = seventh;
  c.bass = bass;
  return c;
}

inline std::string writeSong(const TempFolder& folder, const std::string& name, song::Song song) {
  const std::string path = folder / name;
  const song::SongFileResult r = song::SaveSong(song, path);
  if (!r.ok()) std::abort();
  return path;
}

inline std::string writeBank(const TempFolder& folder, const std::string& name,
                             const patterns::PatternBank& bank) {
  std::string bytes;
  if (patterns::writePatternBank(bank, bytes) != platform::kOk) std::abort();
  const std::string path = folder / name;
  if (platform::writeFileAtomic(path, bytes) != platform::kOk) std::abort();
  return path;
}

inline std::string factoryBank() {
  return std::string(KOV_SOURCE_DIR) + "/data/rhythmp";
}

// Any file a test wrote, audio exports included: larger than a song may be.
inline std::string readFile(const std::string& path) {
  std::string bytes;
  platform::readWholeFile(path, bytes, size_t{1} << 30);
  return bytes;
}

// The cases of a table whose output is a kind of audio file this build
// leaves out (see the KOV_WITH_ options): they are passed over and named,
// and the test then ends skipped, saying which.
class LeftOutFormats {
 public:
  // Whether `output`, or the output after "-o" among `args`, is one.
  bool skip(const std::string& output) {
    const auto format = render::audioFormatOf(output);
    if (!format || render::formatInBuild(*format)) return false;
    names_ += (names_.empty() ? "" : ", ") + fs::path(output).filename().string();
    return true;
  }
  bool skip(const std::vector<std::string>& args) {
    const auto o = std::find(args.begin(), args.end(), "-o");
    return o != args.end() && o + 1 != args.end() && skip(*(o + 1));
  }
  bool any() const { return !names_.empty(); }
  std::string reason() const { return "this build exports no " + names_; }

 private:
  std::string names_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// kov-render's main with captured streams.
inline RunResult runRender(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  RunResult r;
  r.status = cli::kovRenderMain(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace kov::test
