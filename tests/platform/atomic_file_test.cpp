// A file written piece by piece: what a failure in the middle of the stream
// leaves, and what an output that is never committed leaves.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace kov::platform;

namespace {

using kov::test::slurp;

class AtomicFileStream : public kov::test::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    target = dir / "out.wav";
    ASSERT_EQ(writeFileAtomic(target, "earlier"), kOk);
  }
  // The names in the folder: the target alone means no temporary is left.
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename());
    return n;
  }
  fs::path target;
};

TEST_F(AtomicFileStream, AnUncommittedFileIsRemovedAndTheTargetKept) {
  {
    AtomicFile file;
    ASSERT_EQ(file.open(target), kOk);
    ASSERT_EQ(file.write("new audio"), kOk);
    ASSERT_EQ(file.writeAt(0, "NEW"), kOk);
    EXPECT_EQ(names().size(), 2u);  // the target and the temporary
  }
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(slurp(target), "earlier");
}

// Writes 3000 bytes twice under a 4096-byte file size limit; returns 0 when
// every step gives what it should, else the number of the step that did not.
int streamPastTheLimit(const fs::path& target) {
  AtomicFile file;
  if (file.open(target) != kOk) return 11;
  const std::string block(3000, 'x');
  if (file.write(block) != kOk) return 12;        // 3000 bytes: fits
  if (file.write(block) != kDiskFull) return 13;  // 6000: past the limit
  // The first error stays: later writes and the commit give it back.
  if (file.writeAt(0, "RIFF") != kDiskFull) return 14;
  if (file.write("y") != kDiskFull) return 15;
  if (file.error() != kDiskFull) return 16;
  if (file.commit() != kDiskFull) return 17;
  return 0;
}

TEST_F(AtomicFileStream, AFailureMidStreamSticksAndTheCommitIsRefused) {
  // A file size limit stands in for a disk that fills up part of the way:
  // the write that crosses it fails as a full disk would. It runs in a child,
  // whose limit ends with it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    _exit(streamPastTheLimit(target));
  }

  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " gave another result";
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(slurp(target), "earlier");
}

TEST_F(AtomicFileStream, NothingIsWrittenAfterAFailedOpen) {
  AtomicFile file;
  EXPECT_EQ(file.open(dir / "no-such-folder" / "out.wav"), kPathNotFound);
  EXPECT_NE(file.write("x"), kOk);
  EXPECT_NE(file.commit(), kOk);
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
}

// What the sync observer saw at each call: the file it was to flush, and
// what the target held at that moment.
struct SyncSeen {
  ino_t file;
  std::string targetHeld;
};
fs::path observedTarget;
std::vector<SyncSeen> syncs;
int failSyncWith = 0;  // an errno to fail the flush with; 0 flushes

int observeSync(int fd) {
  struct stat info {};
  ::fstat(fd, &info);
  syncs.push_back({info.st_ino, slurp(observedTarget)});
  if (failSyncWith != 0) {
    errno = failSyncWith;
    return -1;
  }
  return ::fsync(fd);
}

class AtomicFileSync : public AtomicFileStream {
 protected:
  void SetUp() override {
    AtomicFileStream::SetUp();
    observedTarget = target;
    syncs.clear();
    failSyncWith = 0;
    setFileSync(observeSync);
  }
  void TearDown() override {
    setFileSync(nullptr);
    AtomicFileStream::TearDown();
  }
};

// A crash between the rename and the disk's writeback would leave the new
// name over bytes never written: the flush must come first.
TEST_F(AtomicFileSync, ACommitFlushesTheNewFileBeforeItTakesTheTargetsName) {
  struct Case {
    const char* what;
    std::function<ErrorCode(const fs::path&)> save;
  };
  const Case cases[] = {
      {"written piece by piece",
       [](const fs::path& path) {
         AtomicFile file;
         file.open(path);
         file.write("new ");
         file.write("bytes");
         return file.commit();
       }},
      {"written whole", [](const fs::path& path) { return writeFileAtomic(path, "new bytes"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(writeFileAtomic(target, "earlier"), kOk);
    syncs.clear();
    ASSERT_EQ(c.save(target), kOk);
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].targetHeld, "earlier");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(syncs[0].file, after.st_ino);
    EXPECT_EQ(slurp(target), "new bytes");
  }
}

TEST_F(AtomicFileSync, AFailedFlushKeepsTheTargetAndLeavesNoTemporary) {
  failSyncWith = EIO;
  EXPECT_EQ(writeFileAtomic(target, "new bytes"), kDeviceIo);
  EXPECT_EQ(syncs.size(), 1u);
  EXPECT_EQ(slurp(target), "earlier");
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
}

}  // namespace
