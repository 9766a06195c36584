#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace kov::platform {

// Reads CP932 text with CR LF line ends the way the song and pattern files
// are meant to be read: whole lines for names and titles, and a stream of
// numeric fields in which line ends only separate fields.
// Every read returns an error code (kOk on success); after a failure the
// reader's position is unspecified and the caller abandons the file.
class TextReader {
 public:
  explicit TextReader(std::string bytes) : data_(std::move(bytes)) {}

  // One line up to CR LF (a lone CR or LF also ends it), converted to UTF-8.
  // At the end of the data: kInputPastEnd.
  ErrorCode readLine(std::string& out);

  // A numeric field: blanks and line ends before it are skipped; it ends at a
  // comma, a blank or a line end; blanks after it are skipped, then one comma
  // or one line end belongs to it.
  ErrorCode readInt16(int16_t& out);
  ErrorCode readByte(uint8_t& out);
  // Skips what is left of the line the last number stood on, its line end
  // included; nothing when that number already ended its line.
  void skipRestOfLine();

  bool atEnd() const { return pos_ >= data_.size(); }

 private:
  ErrorCode readNumber(long long& value);

  std::string data_;
  size_t pos_ = 0;
  bool atLineStart_ = true;
};

// Builds CP932 text with CR LF line ends in memory.
class TextWriter {
 public:
  // Appends UTF-8 text converted to CP932, without a line end.
  void write(std::string_view utf8);
  // Appends the line end CR LF.
  void endLine() { bytes_ += "\r\n"; }
  void writeLine(std::string_view utf8) {
    write(utf8);
    endLine();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The print form of a number as the files hold it: a blank, the digits and a
// blank; a negative number has its minus sign in place of the leading blank.
std::string printForm(long long value);
// The same appended to `out`, for files that hold thousands of numbers.
void appendPrintForm(std::string& out, long long value);

// Whether text ends with tail, ASCII letters of text compared without case;
// tail is given in lower case. For file name extensions: ".WAV" ends with ".wav".
bool endsWithNoCase(std::string_view text, std::string_view tail);

// A song file is about 10 KB and a pattern bank about 21 KB; anything much
// larger is not one of ours.
inline constexpr size_t kMaxInputBytes = size_t{1} << 20;

// Reads a whole regular file (a symbolic link to one is followed) of at most
// `maxBytes`. Anything else (a folder, a FIFO, a device) is refused with
// kAccessDenied without blocking, and a larger file with kFileTooLarge before
// it is read. Returns an error code from the family in error_codes.h.
ErrorCode readWholeFile(const std::string& path, std::string& bytes,
                        size_t maxBytes = kMaxInputBytes);

// Writes `bytes` to `path` through a temporary file in the same folder that is
// flushed and renamed over the target, so a failure never leaves a broken
// file behind: the old file stays untouched and the temporary one is removed.
// An existing target that the user may not write is refused (kAccessDenied),
// as overwriting it in place would be.
ErrorCode writeFileAtomic(const std::string& path, std::string_view bytes);

// Writes many files as writeFileAtomic writes one, in order, flushing the
// file system once for a group of files instead of once for each. Stops at
// the first failure; `committed` tells how many files were put in place.
struct FileWrite {
  std::string path;
  std::string bytes;
};
ErrorCode writeFilesAtomic(const std::vector<FileWrite>& files, size_t& committed);

}  // namespace kov::platform
