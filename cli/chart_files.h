#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "song/song.h"

namespace kov::cli {

// A file name made from a song's title: no "/" or other character a file
// system or a shell would take for more than a name (control characters,
// \ : * ? " < > |), no leading dot, no blanks or dots at the ends, at most
// 100 bytes (cut at a character's boundary), then ".kov". An empty result
// becomes "song N.kov" with the song's number in the playlist.
std::string songFileName(std::string_view title, int number);

// The names of a playlist's songs, made unique by " (2)", " (3)" ...
// (compared without regard to case, for the file systems that ignore it).
std::vector<std::string> songFileNames(const std::vector<song::Song>& songs);

struct SplitResult {
  enum class Failure { None, NoParent, NotAFolder, NotAFile, Taken, Write };
  Failure failure = Failure::None;
  platform::ErrorCode code = platform::kOk;  // for Write
  std::string path;                  // the folder, the name that is taken, or the file that failed
  std::vector<std::string> written;  // the paths, in order
  bool ok() const { return failure == Failure::None; }
};

// Writes each song as DIR/name.kov, making DIR when it is missing. Without `force` a name that is
// taken refuses the whole split before anything is written; a name that is anything but a regular
// file (a symbolic link, dangling or not, a folder, a FIFO) refuses it even with `force`, so that
// nothing is written outside DIR. A failure while writing removes the files this split made, and
// DIR when the split made it, so no half playlist is left.
SplitResult writeSplit(const std::vector<song::Song>& songs, const std::string& dir, bool force);

}  // namespace kov::cli
