#include "render/sample_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_codes.h"

namespace kov::render {

SampleSpool::~SampleSpool() {
  if (file_) std::fclose(file_);
}

platform::ErrorCode SampleSpool::open(const std::string& beside) {
  if (file_) return error_ = platform::kDeviceIo;
  const size_t slash = beside.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : beside.substr(0, slash));
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without nameless files: a hidden one, gone at once.
    std::string name = folder + "/.kov-spool.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd >= 0) file_ = ::fdopen(fd, "w+b");
  if (!file_) {
    error_ = platform::errorFromErrno(errno);
    if (fd >= 0) ::close(fd);
    return error_;
  }
  return error_ = platform::kOk;
}

platform::ErrorCode SampleSpool::append(std::span<const float> samples) {
  if (!file_ && error_ == platform::kOk) error_ = platform::kDeviceIo;
  if (error_ == platform::kOk &&
      std::fwrite(samples.data(), sizeof(float), samples.size(), file_) != samples.size()) {
    error_ = platform::errorFromErrno(errno);
  }
  return error_;
}

size_t SampleSpool::read(std::span<float> out) {
  if (!file_ && error_ == platform::kOk) error_ = platform::kDeviceIo;
  // What is still buffered goes to the file first (where a full disk shows).
  if (error_ == platform::kOk && !reading_ &&
      (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)) {
    error_ = platform::errorFromErrno(errno);
  }
  reading_ = true;
  if (error_ != platform::kOk) return 0;
  const size_t n = std::fread(out.data(), sizeof(float), out.size(), file_);
  if (n < out.size() && std::ferror(file_)) error_ = platform::errorFromErrno(errno);
  return error_ == platform::kOk ? n : 0;
}

}  // namespace kov::render
