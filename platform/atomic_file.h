#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

namespace kov::platform {

// An output file written piece by piece, for exports too large to build in
// memory first (an hour of audio is some 600 MB). It goes to a temporary
// file beside the target, which commit() flushes and renames into place;
// until then the target is untouched, and a file that is never committed is
// removed. Errors are codes of error_codes.h; the first one sticks.
//
// The temporary is a hidden file beside the target named "." + the target's
// name (shortened where the whole would pass the folder's name limit) + "." +
// six random characters. A target that is a symbolic link is written through:
// the file the link leads to is replaced, and the link stays. A replaced file
// keeps its mode, and its owner and group where the process may set them.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Makes the temporary file. Refuses a target the user may not write, as
  // writing it in place would, and a folder that does not exist.
  ErrorCode open(const std::string& path);
  ErrorCode write(std::string_view bytes);
  // Overwrites bytes already written, for a header whose sizes are known last.
  ErrorCode writeAt(uint64_t offset, std::string_view bytes);
  // Reads back bytes already written, for encoders that read their own
  // header again. Returns how many were read: fewer at the end of the file,
  // 0 after an error.
  size_t readAt(uint64_t offset, char* out, size_t size);
  // Flushes the file and renames it over the target.
  ErrorCode commit();
  // For a writer of many files: sets the file's mode and closes it without
  // flushing it. The writer then flushes the file system once for all of
  // them (flushFileSystemOf), and commit() only renames.
  ErrorCode closeUnflushed();
  ErrorCode error() const { return error_; }
  // The file that commit() replaces: the path opened, its links followed.
  const std::string& target() const { return path_; }

 private:
  ErrorCode finish(bool flush);
  void discard();
  void wroteUpTo(uint64_t end);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
  ErrorCode error_ = kOk;
  uint64_t appended_ = 0;  // by write()
  uint64_t end_ = 0;       // of what has been written
  uint64_t sentTo_ = 0;    // handed to the disk's writeback so far
  unsigned mode_ = 0;
  bool keepOwner_ = false;
  unsigned owner_ = 0;
  unsigned group_ = 0;
  int signalSlot_ = -1;
  bool closedUnflushed_ = false;
  bool signalSaved_ = false;
  struct sigaction previousXfsz_ {};
};

// The call that puts a committed file's bytes on the disk before the file is
// renamed over its target, so that a crash can leave the old file or the new
// one but never a new name over bytes not yet written: ::fsync. A test puts
// an observer in its place to see that it happens, and when; nullptr puts
// ::fsync back.
using FileSync = int (*)(int fd);
void setFileSync(FileSync sync);

// Flushes the file system that holds `path` (a file or folder) to disk.
ErrorCode flushFileSystemOf(const std::string& path);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporaries of the AtomicFiles
// still open before the process ends of the signal as it would have; an
// earlier output stays as it was. A signal the process ignores stays ignored.
// For programs that write large files, where an interrupt is likely.
void removeTemporariesOnSignals();

}  // namespace kov::platform
