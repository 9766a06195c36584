// The file layer against inputs and outputs that are not what a save or a
// load expects: FIFOs and devices, oversized files, long names, symbolic
// links and signals while a temporary file is open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/error_codes.h"
#include "platform/text_file.h"
#include "sanitizer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace kov::platform;

namespace {

using kov::test::kAddressSanitizer;
using kov::test::slurp;

class FileBoundary : public kov::test::TempDir {};

// Runs `body` in a child that must exit 0 within a few seconds: a read that
// blocks or a memory blow-up shows as a failed test, not a stuck suite.
void expectInChild(const std::function<int()>& body, const char* what) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << what << ": ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << what;
}

TEST_F(FileBoundary, OnlyRegularFilesAreReadAndNothingBlocks) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "link-to-fifo");
  std::ofstream(dir / "song.kov") << "bytes";
  fs::create_symlink(dir / "song.kov", dir / "link-to-song");

  expectInChild(
      [&] {
        std::string bytes = "unchanged";
        if (readWholeFile(fifo, bytes) != kAccessDenied) return 1;
        if (readWholeFile(dir / "link-to-fifo", bytes) != kAccessDenied) return 2;
        if (readWholeFile("/dev/null", bytes) != kAccessDenied) return 3;
        if (readWholeFile(dir, bytes) != kAccessDenied) return 4;
        if (bytes != "unchanged") return 5;
        if (readWholeFile(dir / "link-to-song", bytes) != kOk || bytes != "bytes") return 6;
        return 0;
      },
      "reading a FIFO, a device, a folder and a link");
}

TEST_F(FileBoundary, AnEndlessDeviceUnderAMemoryLimitIsRefused) {
  expectInChild(
      [] {
        // The sanitizer's shadow memory needs more address space than this.
        if (!kAddressSanitizer) {
          struct rlimit limit = {256u << 20, 256u << 20};
          setrlimit(RLIMIT_AS, &limit);
        }
        std::string bytes;
        return readWholeFile("/dev/zero", bytes) == kAccessDenied ? 0 : 1;
      },
      "/dev/zero");
}

TEST_F(FileBoundary, FilesOverTheCapAreRefusedBeforeTheyAreRead) {
  struct Case {
    uint64_t size;
    size_t cap;
    ErrorCode code;
  };
  const Case cases[] = {
      {kMaxInputBytes, kMaxInputBytes, kOk},
      {kMaxInputBytes + 1, kMaxInputBytes, kFileTooLarge},
      {uint64_t{1} << 30, kMaxInputBytes, kFileTooLarge},  // sparse: costs no disk
      {11, 10, kFileTooLarge},
      {0, 10, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path file = dir / "big";
    { std::ofstream(file, std::ios::trunc).flush(); }
    fs::resize_file(file, c.size);
    std::string bytes = "unchanged";
    EXPECT_EQ(readWholeFile(file, bytes, c.cap), c.code);
    if (c.code == kOk) {
      EXPECT_EQ(bytes.size(), c.size);
    } else {
      EXPECT_EQ(bytes, "unchanged");
    }
  }
  EXPECT_FALSE(describeError(kFileTooLarge).empty());
  EXPECT_NE(describeError(kFileTooLarge), describeError(static_cast<ErrorCode>(12345)));
}

TEST_F(FileBoundary, NamesUpToTheLongestAFolderTakesCanBeWritten) {
  // 255 bytes is the name limit of the usual Linux file systems; the
  // temporary beside the target must fit it too.
  for (const std::string& name :
       {std::string(248, 'a'), std::string(251, 'b') + ".kov", std::string(255, 'c'),
        // 84 three-byte characters and a dot-free tail: the shortened
        // temporary name must not cut a character in two.
        [] {
          std::string n;
          for (int i = 0; i < 84; ++i) n += "曲";
          return n + "xyz";
        }()}) {
    SCOPED_TRACE(name.size());
    ASSERT_EQ(writeFileAtomic(dir / name, "old"), kOk);
    ASSERT_EQ(writeFileAtomic(dir / name, "new"), kOk);
    EXPECT_EQ(slurp(dir / name), "new");
    EXPECT_EQ(entries(), 1u);
    fs::remove(dir / name);
  }
  EXPECT_EQ(writeFileAtomic(dir / std::string(256, 'd'), "x"), kPathNotFound);
  EXPECT_EQ(entries(), 0u);
}

TEST_F(FileBoundary, WritingThroughASymbolicLinkReplacesItsTarget) {
  fs::create_directory(dir / "real");
  const fs::path target = dir / "real" / "song.kov";
  ASSERT_EQ(writeFileAtomic(target, "old"), kOk);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  fs::create_symlink("real/song.kov", dir / "relative-link");
  fs::create_symlink(dir / "relative-link", dir / "link-to-link");

  ASSERT_EQ(writeFileAtomic(dir / "link-to-link", "new"), kOk);
  EXPECT_TRUE(fs::is_symlink(dir / "link-to-link"));
  EXPECT_TRUE(fs::is_symlink(dir / "relative-link"));
  EXPECT_EQ(slurp(target), "new");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The temporary was made beside the target, not beside the link.
  EXPECT_EQ(entries(), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);

  // A dangling link names the file to create.
  fs::create_symlink("real/new.kov", dir / "dangling");
  ASSERT_EQ(writeFileAtomic(dir / "dangling", "made"), kOk);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(slurp(dir / "real" / "new.kov"), "made");

  // A loop of links is a path that cannot be used.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_EQ(writeFileAtomic(dir / "loop-a", "x"), kPathNotFound);
}

TEST_F(FileBoundary, AReplacedFileKeepsItsOwnerAndGroupForRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const fs::path target = dir / "theirs.kov";
  ASSERT_EQ(writeFileAtomic(target, "old"), kOk);
  ASSERT_EQ(chown(target.c_str(), 4321, 8765), 0);
  ASSERT_EQ(writeFileAtomic(target, "new"), kOk);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(slurp(target), "new");
}

TEST_F(FileBoundary, InterruptSignalsRemoveTheTemporaryAndEndAsTheSignalWould) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path target = dir / "out.wav";
    ASSERT_EQ(writeFileAtomic(target, "earlier"), kOk);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      removeTemporariesOnSignals();
      AtomicFile file;
      if (file.open(target) != kOk || file.write(std::string(4096, 'x')) != kOk) _exit(3);
      (void)!write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(entries(), 2u);  // the temporary is there while the file is written
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(slurp(target), "earlier");
  }
}

TEST_F(FileBoundary, AStreamedFileReadsBackWhatWasWrittenAndOverwritten) {
  // Encoders read their header back: what readAt gives is the file so far.
  const fs::path target = dir / "out.flac";
  AtomicFile file;
  ASSERT_EQ(file.open(target), kOk);
  ASSERT_EQ(file.write("header--body"), kOk);
  ASSERT_EQ(file.writeAt(6, "++"), kOk);
  char buffer[32] = {};
  EXPECT_EQ(file.readAt(0, buffer, sizeof buffer), 12u);
  EXPECT_EQ(std::string(buffer, 12), "header++body");
  EXPECT_EQ(file.readAt(8, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "bo");
  EXPECT_EQ(file.readAt(12, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(fs::exists(target));  // not before the commit
  EXPECT_EQ(file.commit(), kOk);
  EXPECT_EQ(slurp(target), "header++body");
}

TEST_F(FileBoundary, AnIgnoredHangupStaysIgnored) {
  const fs::path target = dir / "out.wav";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    removeTemporariesOnSignals();
    AtomicFile file;
    if (file.open(target) != kOk) _exit(3);
    raise(SIGHUP);
    file.write("done");
    _exit(file.commit() == kOk ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(target), "done");
}

}  // namespace

namespace {

TEST_F(FileBoundary, ManyFilesAreWrittenInGroupsAndAFailureStopsWhereItIs) {
  std::vector<FileWrite> files;
  for (int i = 0; i < 70; ++i) {
    files.push_back({(dir / ("song " + std::to_string(i) + ".kov")).string(), std::to_string(i)});
  }
  size_t committed = 0;
  ASSERT_EQ(writeFilesAtomic(files, committed), kOk);
  EXPECT_EQ(committed, files.size());
  EXPECT_EQ(entries(), files.size());  // no temporary left beside them
  EXPECT_EQ(slurp(files[69].path), "69");

  // The file in a missing folder fails; the ones before it are in place, the
  // ones after it are not written.
  fs::remove_all(dir);
  fs::create_directory(dir);
  files[40].path = (dir / "missing" / "song.kov").string();
  EXPECT_EQ(writeFilesAtomic(files, committed), kPathNotFound);
  EXPECT_EQ(committed, 40u);
  EXPECT_EQ(entries(), 40u);
  EXPECT_EQ(slurp(files[39].path), "39");
}

}  // namespace
