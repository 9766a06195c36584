#include "cli/chart_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "charts/text_util.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "song/song_file.h"

namespace kov::cli {
namespace {

constexpr size_t kMaxNameBytes = 100;

bool unsafe(unsigned char c) {
  static constexpr std::string_view kUnsafe = "/\\:*?\"<>|";
  return c < 0x20 || c == 0x7f || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string songFileName(std::string_view title, int number) {
  std::string name;
  for (char c : title) name += unsafe(static_cast<unsigned char>(c)) ? '_' : c;
  // Cut at a character boundary: never inside a UTF-8 sequence.
  if (name.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  size_t start = 0;
  while (start < name.size() && (name[start] == ' ' || name[start] == '.')) ++start;
  name.erase(0, start);
  if (name.empty()) name = "song " + std::to_string(number);
  return name + ".kov";
}

std::vector<std::string> songFileNames(const std::vector<song::Song>& songs) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (size_t i = 0; i < songs.size(); ++i) {
    const std::string base = songFileName(songs[i].settings.title, static_cast<int>(i) + 1);
    std::string name = base;
    for (int n = 2; taken.count(charts::lowerAscii(name)) != 0; ++n) {
      name = base.substr(0, base.size() - 4) + " (" + std::to_string(n) + ").kov";
    }
    taken.insert(charts::lowerAscii(name));
    names.push_back(name);
  }
  return names;
}

SplitResult writeSplit(const std::vector<song::Song>& songs, const std::string& dir, bool force) {
  SplitResult result;
  result.path = dir;
  struct stat info {};
  // The folder is made when it is not there yet (its parent must be).
  bool made = false;
  if (::stat(dir.c_str(), &info) != 0) {
    if (::mkdir(dir.c_str(), 0777) == 0) {
      made = true;
    } else if (errno == ENOENT) {
      result.failure = SplitResult::Failure::NoParent;
      return result;
    }
  }
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    result.failure = SplitResult::Failure::NotAFolder;
    return result;
  }
  const std::vector<std::string> names = songFileNames(songs);
  std::vector<std::string> paths;
  std::vector<bool> existed;
  for (const std::string& name : names) {
    const std::string path = dir + (dir.ends_with("/") ? "" : "/") + name;
    const bool there = ::lstat(path.c_str(), &info) == 0;
    // A link would be followed out of the folder, and a FIFO or a device is
    // nothing a song replaces: --force replaces regular files only.
    if (there && !S_ISREG(info.st_mode)) {
      result.failure = SplitResult::Failure::NotAFile;
      result.path = path;
      return result;
    }
    if (there && !force) {
      result.failure = SplitResult::Failure::Taken;
      result.path = path;
      return result;
    }
    paths.push_back(path);
    existed.push_back(there);
  }
  std::vector<platform::FileWrite> files;
  for (size_t i = 0; i < songs.size(); ++i)
    files.push_back({paths[i], song::formatSongFile(songs[i])});
  size_t committed = 0;
  const platform::ErrorCode code = platform::writeFilesAtomic(files, committed);
  if (code != platform::kOk) {
    // Take back the files this split made, and the folder if it made that;
    // one that --force replaced holds its new song (the old one is gone
    // either way).
    for (size_t k = 0; k < committed; ++k) {
      if (!existed[k]) ::unlink(paths[k].c_str());
    }
    if (made) ::rmdir(dir.c_str());
    result.failure = SplitResult::Failure::Write;
    result.code = code;
    result.path = paths[std::min(committed, paths.size() - 1)];
    return result;
  }
  result.written = paths;
  return result;
}

}  // namespace kov::cli
