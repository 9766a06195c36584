#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error_codes.h"

namespace kov::platform {

AtomicFile::~AtomicFile() {
  discard();
}

int AtomicFile::open(const std::string& path) {
  if (fd_ >= 0 || error_ != kOk) return error_ = kDeviceIo;
  if (path.empty()) return error_ = kFileNotFound;
  std::string folder = ".";
  std::string base = path;
  if (const size_t slash = path.rfind('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  if (base.empty()) return error_ = kAccessDenied;

  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) {
    return error_ = errno == ENOENT || errno == ENOTDIR ? kPathNotFound : errorFromErrno(errno);
  }
  if (!S_ISDIR(folderInfo.st_mode)) return error_ = kPathNotFound;

  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) return error_ = kAccessDenied;
    if (::access(path.c_str(), W_OK) != 0) return error_ = errorFromErrno(errno);
    mode_ = target.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }

  temp_ = folder + "/." + base + ".XXXXXX";
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) {
    temp_.clear();
    return error_ = errorFromErrno(errno);
  }
  path_ = path;
  // Passing a file size limit must show up as a full disk, not end the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  signalSaved_ = ::sigaction(SIGXFSZ, &ignore, &previousXfsz_) == 0;
  return kOk;
}

int AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0 && error_ == kOk) error_ = kDeviceIo;
  size_t done = 0;
  while (error_ == kOk && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) error_ = errorFromErrno(errno);
      continue;
    }
    done += static_cast<size_t>(n);
  }
  return error_;
}

int AtomicFile::writeAt(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0 && error_ == kOk) error_ = kDeviceIo;
  size_t done = 0;
  while (error_ == kOk && done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno != EINTR) error_ = errorFromErrno(errno);
      continue;
    }
    done += static_cast<size_t>(n);
  }
  return error_;
}

int AtomicFile::commit() {
  if (fd_ < 0 && error_ == kOk) error_ = kDeviceIo;
  if (error_ == kOk && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    error_ = errorFromErrno(errno);
  }
  if (error_ == kOk && ::fsync(fd_) != 0) error_ = errorFromErrno(errno);
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && error_ == kOk) error_ = errorFromErrno(errno);
    fd_ = -1;
  }
  if (error_ == kOk && ::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = errorFromErrno(errno);
  }
  if (error_ == kOk) temp_.clear();
  discard();
  return error_;
}

void AtomicFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  if (signalSaved_) {
    ::sigaction(SIGXFSZ, &previousXfsz_, nullptr);
    signalSaved_ = false;
  }
}

}  // namespace kov::platform
