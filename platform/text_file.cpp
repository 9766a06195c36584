#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/atomic_file.h"
#include "platform/cp932.h"
#include "platform/error_codes.h"

namespace kov::platform {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

ErrorCode TextReader::readLine(std::string& out) {
  if (pos_ >= data_.size()) return kInputPastEnd;
  size_t start = pos_;
  while (pos_ < data_.size() && !isLineEnd(data_[pos_])) ++pos_;
  out = cp932ToUtf8(std::string_view(data_).substr(start, pos_ - start));
  atLineStart_ = true;
  if (pos_ < data_.size()) {
    if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  return kOk;
}

ErrorCode TextReader::readNumber(long long& value) {
  while (pos_ < data_.size() && (isBlank(data_[pos_]) || isLineEnd(data_[pos_]))) ++pos_;
  if (pos_ >= data_.size()) return kInputPastEnd;
  size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && !isBlank(data_[pos_]) &&
         !isLineEnd(data_[pos_])) {
    ++pos_;
  }
  std::string_view field = std::string_view(data_).substr(start, pos_ - start);
  // Blanks after the number, then one comma or one line end, belong to it.
  while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
  atLineStart_ = pos_ >= data_.size();
  if (pos_ < data_.size()) {
    if (data_[pos_] == ',') {
      ++pos_;
    } else if (data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      atLineStart_ = true;
    } else if (data_[pos_] == '\n') {
      ++pos_;
      atLineStart_ = true;
    }
  }
  if (field.empty()) return kTypeMismatch;  // a comma where a number should be
  size_t i = 0;
  bool negative = false;
  if (field[0] == '+' || field[0] == '-') {
    negative = field[0] == '-';
    i = 1;
  }
  if (i >= field.size()) return kTypeMismatch;
  long long v = 0;
  bool overflow = false;
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c < '0' || c > '9') return kTypeMismatch;
    if (!overflow) {
      v = v * 10 + (c - '0');
      if (v > INT_MAX) overflow = true;
    }
  }
  if (overflow) return kOverflow;
  value = negative ? -v : v;
  return kOk;
}

void TextReader::skipRestOfLine() {
  if (atLineStart_) return;
  while (pos_ < data_.size() && !isLineEnd(data_[pos_])) ++pos_;
  if (pos_ < data_.size()) {
    if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  atLineStart_ = true;
}

ErrorCode TextReader::readInt16(int16_t& out) {
  long long v = 0;
  if (const ErrorCode rc = readNumber(v); rc != kOk) return rc;
  if (v < INT16_MIN || v > INT16_MAX) return kOverflow;
  out = static_cast<int16_t>(v);
  return kOk;
}

ErrorCode TextReader::readByte(uint8_t& out) {
  long long v = 0;
  if (const ErrorCode rc = readNumber(v); rc != kOk) return rc;
  if (v < 0 || v > 255) return kOverflow;
  out = static_cast<uint8_t>(v);
  return kOk;
}

void TextWriter::write(std::string_view utf8) {
  bytes_ += utf8ToCp932(utf8);
}

void appendPrintForm(std::string& out, long long value) {
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  out += value < 0 ? '-' : ' ';
  out.append(digits, end);
  out += ' ';
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

std::string printForm(long long value) {
  std::string out;
  appendPrintForm(out, value);
  return out;
}

ErrorCode readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errorFromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return kFileTooLarge;
  }
  std::string data;
  ErrorCode code = kOk;
  try {
    data.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        code = errorFromErrno(errno) == kAccessDenied ? kAccessDenied : kDeviceIo;
        break;
      }
      if (n == 0) break;
      // A file that grows while it is read is held to the same limit.
      if (static_cast<size_t>(n) > maxBytes - data.size()) {
        code = kFileTooLarge;
        break;
      }
      data.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    code = kFileTooLarge;
  }
  ::close(fd);
  if (code == kOk) bytes = std::move(data);
  return code;
}

ErrorCode writeFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFile file;
  if (const ErrorCode code = file.open(path); code != kOk) return code;
  file.write(bytes);
  return file.commit();
}

ErrorCode writeFilesAtomic(const std::vector<FileWrite>& files, size_t& committed) {
  // A group stays within the temporaries an interrupt can remove.
  constexpr size_t kGroup = 32;
  committed = 0;
  for (size_t start = 0; start < files.size(); start += kGroup) {
    const size_t end = std::min(files.size(), start + kGroup);
    std::vector<std::unique_ptr<AtomicFile>> group;
    std::vector<std::string> folders;
    ErrorCode failure = kOk;
    for (size_t i = start; i < end && failure == kOk; ++i) {
      auto file = std::make_unique<AtomicFile>();
      file->open(files[i].path);
      file->write(files[i].bytes);
      failure = file->closeUnflushed();
      if (failure != kOk) break;
      const std::string& target = file->target();
      const size_t slash = target.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
      }
      group.push_back(std::move(file));
    }
    // The files before a failure are put in place, as one at a time would be.
    for (const std::string& folder : folders) {
      if (const ErrorCode code = flushFileSystemOf(folder); code != kOk) return code;
    }
    for (const auto& file : group) {
      if (const ErrorCode code = file->commit(); code != kOk) return code;
      ++committed;
    }
    if (failure != kOk) return failure;
  }
  return kOk;
}

}  // namespace kov::platform
