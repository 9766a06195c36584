#include "render/sample_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_codes.h"

namespace kov::render {

SampleSpool::~SampleSpool() {
  if (fd_ >= 0) ::close(fd_);
}

platform::ErrorCode SampleSpool::open(const std::string& beside) {
  if (fd_ >= 0) return error_ = platform::kDeviceIo;
  const size_t slash = beside.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : beside.substr(0, slash));
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without nameless files: a hidden one, gone at once.
    std::string name = folder + "/.kov-spool.XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  if (fd_ < 0) return error_ = platform::errorFromErrno(errno);
  return error_ = platform::kOk;
}

platform::ErrorCode SampleSpool::append(std::span<const float> samples) {
  if (fd_ < 0 && error_ == platform::kOk) error_ = platform::kDeviceIo;
  const auto* bytes = reinterpret_cast<const char*>(samples.data());
  size_t done = 0;
  while (error_ == platform::kOk && done < samples.size_bytes()) {
    const ssize_t n = ::write(fd_, bytes + done, samples.size_bytes() - done);
    if (n < 0) {
      if (errno != EINTR) error_ = platform::errorFromErrno(errno);
      continue;
    }
    done += static_cast<size_t>(n);
  }
  return error_;
}

size_t SampleSpool::read(std::span<float> out) {
  if (fd_ < 0 && error_ == platform::kOk) error_ = platform::kDeviceIo;
  auto* bytes = reinterpret_cast<char*>(out.data());
  size_t done = 0;
  while (error_ == platform::kOk && done < out.size_bytes()) {
    const ssize_t n =
        ::pread(fd_, bytes + done, out.size_bytes() - done, static_cast<off_t>(readAt_ + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error_ = platform::errorFromErrno(errno);
      continue;
    }
    done += static_cast<size_t>(n);
  }
  if (error_ != platform::kOk) return 0;
  readAt_ += done;
  return done / sizeof(float);
}

}  // namespace kov::render
