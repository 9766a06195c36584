#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/error_codes.h"

namespace kov::platform {
namespace {

// The temporaries a signal handler must remove. Slots are claimed and freed
// by the writers; the handler only reads them, so it needs no lock.
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[PATH_MAX]{};
};
constexpr int kTemporarySlots = 64;
TemporarySlot temporaries[kTemporarySlots];

std::atomic<FileSync> fileSync{nullptr};

int syncFile(int fd) {
  const FileSync sync = fileSync.load();
  return sync != nullptr ? sync(fd) : ::fsync(fd);
}

int claimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = 0;
    if (temporaries[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
      temporaries[i].state.store(2);
      return i;
    }
  }
  return -1;  // more files at once than slots: only the normal clean-up applies
}

void releaseSlot(int& slot) {
  if (slot >= 0) temporaries[slot].state.store(0);
  slot = -1;
}

extern "C" void removeTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Follows symbolic links to the file they lead to, which need not exist yet
// (a dangling link names the file to create, as editors treat it).
ErrorCode resolveLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return kOk;
    std::string link(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(resolved.c_str(), link.data(), link.size());
    if (n < 0) return errorFromErrno(errno);
    if (n == 0 || static_cast<size_t>(n) >= link.size()) return kPathNotFound;
    link.resize(static_cast<size_t>(n));
    if (link.front() == '/') {
      resolved = link;
    } else {
      const size_t slash = resolved.rfind('/');
      resolved = slash == std::string::npos ? link : resolved.substr(0, slash + 1) + link;
    }
  }
  return kPathNotFound;  // a loop of links, as ELOOP
}

// "." + name + ".", with the name cut (never inside a UTF-8 character) so
// that the whole and six more characters fit the folder's limit on a name.
std::string temporaryStem(const std::string& folder, const std::string& base) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const size_t room = static_cast<size_t>(limit) > 8 ? static_cast<size_t>(limit) - 8 : 1;
  size_t keep = std::min(base.size(), room);
  while (keep > 0 && keep < base.size() &&
         (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return folder + "/." + base.substr(0, keep) + ".";
}

// Six letters or digits, as mkstemp would choose them.
std::string randomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy to be had: the clock and a counter still make a new name
    // each time, and O_EXCL refuses one that is taken.
    static std::atomic<unsigned> counter{0};
    const unsigned long long seed = static_cast<unsigned long long>(::time(nullptr)) * 1000003ULL +
                                    static_cast<unsigned long long>(::getpid()) * 7919ULL +
                                    counter.fetch_add(1);
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
  }
  std::string out;
  for (const unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
  return out;
}

}  // namespace

void setFileSync(FileSync sync) {
  fileSync.store(sync);
}

void removeTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&handler.sa_mask);
    ::sigaction(signal, &handler, nullptr);
  }
}

AtomicFile::~AtomicFile() {
  discard();
}

ErrorCode AtomicFile::open(const std::string& requested) {
  if (fd_ >= 0 || error_ != kOk) return error_ = kDeviceIo;
  if (requested.empty()) return error_ = kFileNotFound;
  appended_ = end_ = sentTo_ = 0;
  std::string path;
  if (const ErrorCode code = resolveLinks(requested, path); code != kOk) return error_ = code;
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
    keepOwner_ = target.st_uid != ::geteuid() || target.st_gid != ::getegid();
    owner_ = target.st_uid;
    group_ = target.st_gid;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }

  // The name is noted for the signal handler before the file exists, so an
  // interrupt, in whichever thread it lands, can never find the file made and
  // not yet noted.
  const std::string stem = temporaryStem(folder, base);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = stem + randomSuffix();
    signalSlot_ = claimSlot(temp_);
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) break;
    const int failed = errno;
    releaseSlot(signalSlot_);
    temp_.clear();
    if (failed != EEXIST) return error_ = errorFromErrno(failed);
  }
  if (fd_ < 0) return error_ = kDeviceIo;
  path_ = path;
  // Passing a file size limit must show up as a full disk, not end the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  signalSaved_ = ::sigaction(SIGXFSZ, &ignore, &previousXfsz_) == 0;
  return kOk;
}

ErrorCode AtomicFile::write(std::string_view bytes) {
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
  wroteUpTo(appended_ += done);
  return error_;
}

ErrorCode AtomicFile::writeAt(uint64_t offset, std::string_view bytes) {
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
  wroteUpTo(offset + done);
  return error_;
}

// A large file starts on its way to the disk while the rest is still being
// written, so that the flush of commit() is left little to wait for.
void AtomicFile::wroteUpTo(uint64_t end) {
  constexpr uint64_t kWritebackBytes = uint64_t{8} << 20;
  end_ = std::max(end_, end);
  if (fd_ < 0 || end_ < sentTo_ + kWritebackBytes) return;
  // Only a hint: where it is not taken, the flush does all the work.
  (void)::sync_file_range(fd_, static_cast<off_t>(sentTo_), static_cast<off_t>(end_ - sentTo_),
                          SYNC_FILE_RANGE_WRITE);
  sentTo_ = end_;
}

size_t AtomicFile::readAt(uint64_t offset, char* out, size_t size) {
  if (fd_ < 0 && error_ == kOk) error_ = kDeviceIo;
  size_t done = 0;
  while (error_ == kOk && done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error_ = errorFromErrno(errno);
      continue;
    }
    done += static_cast<size_t>(n);
  }
  return error_ == kOk ? done : 0;
}

ErrorCode AtomicFile::closeUnflushed() {
  return finish(false);
}

ErrorCode AtomicFile::finish(bool flush) {
  if (fd_ < 0 && error_ == kOk) error_ = kDeviceIo;
  // Best effort: only root may give a file away, and some file systems keep
  // no owners; the new contents matter more. Set before the mode, since a
  // change of owner clears set-id bits.
  if (error_ == kOk && keepOwner_) (void)!::fchown(fd_, owner_, group_);
  if (error_ == kOk && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    error_ = errorFromErrno(errno);
  }
  if (flush && error_ == kOk && syncFile(fd_) != 0) error_ = errorFromErrno(errno);
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && error_ == kOk) error_ = errorFromErrno(errno);
    fd_ = -1;
  }
  // Nothing more is written: a size limit may end the process again.
  if (signalSaved_) {
    ::sigaction(SIGXFSZ, &previousXfsz_, nullptr);
    signalSaved_ = false;
  }
  closedUnflushed_ = error_ == kOk;
  return error_;
}

ErrorCode AtomicFile::commit() {
  if (!closedUnflushed_) finish(true);
  if (error_ == kOk && ::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = errorFromErrno(errno);
  }
  if (error_ == kOk) temp_.clear();
  closedUnflushed_ = false;
  discard();
  return error_;
}

ErrorCode flushFileSystemOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errorFromErrno(errno);
  const ErrorCode code = ::syncfs(fd) == 0 ? kOk : errorFromErrno(errno);
  ::close(fd);
  return code;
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
  releaseSlot(signalSlot_);
  if (signalSaved_) {
    ::sigaction(SIGXFSZ, &previousXfsz_, nullptr);
    signalSaved_ = false;
  }
}

}  // namespace kov::platform
