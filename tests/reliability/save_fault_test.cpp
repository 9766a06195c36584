#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "patterns/pattern_file.h"
#include "platform/error_codes.h"
#include "reliability_support.h"
#include "song/song_file.h"

namespace kov::test {
namespace {

using platform::kAccessDenied;
using platform::kDiskFull;

constexpr const char* kReadOnlyMessage = "読み取り専用です";
constexpr const char* kDiskFullMessage = "エラーが発生しました(61)";

song::Song makeSong(const std::string& title, uint8_t root) {
  song::Song s;
  s.settings.title = title;
  s.settings.tempoIndex = 14;
  s.settings.endBar = 12;
  s.settings.playTo = 12;
  for (int bar = 0; bar < 12; ++bar) {
    s.chart.cells[static_cast<size_t>(bar * 4)] = {
        static_cast<uint8_t>(1 + (root + bar) % 12), 1, 0, 1, 0, 0, 0, 0};
  }
  return s;
}

patterns::PatternBank makeBank(const std::string& name, uint8_t velocity) {
  patterns::PatternBank b;
  b.slots[0].name = patterns::kNoBackingName;
  for (int slot = 1; slot < 6; ++slot) {
    auto& p = b.slots[static_cast<size_t>(slot)];
    p.name = name + std::to_string(slot);
    p.count = 4;
    for (int step = 0; step < patterns::kSteps; step += 12) {
      p.steps[static_cast<size_t>(step)] = velocity;
    }
  }
  return b;
}

std::string bankBytes(const patterns::PatternBank& bank) {
  std::string bytes;
  patterns::writePatternBank(bank, bytes);
  return bytes;
}

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Permission bits do not bind root, and CI runs as root: a child that is to
// meet a read-only folder gives root up first.
std::string becomeUnprivileged() {
  if (::geteuid() != 0) return {};
  constexpr uid_t kNobody = 65534;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
      ::setresuid(kNobody, kNobody, kNobody) != 0) {
    return "skip: cannot give up root, so permission bits would not count (" +
           errnoText("setresuid") + ")";
  }
  return {};
}

// A mount namespace of the child's own, so a small tmpfs can be mounted
// without touching the machine's mounts; through a user namespace when not root.
std::string ownMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return "skip: no mount namespace available (" + errnoText("unshare") + ")";
    }
    auto put = [](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY);
      if (fd < 0) return false;
      const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "skip: cannot map the user into a user namespace";
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return "skip: " + errnoText("making the mounts private");
  }
  return {};
}

std::string describe(const char* what, platform::ErrorCode code, const std::string& message) {
  return std::string(what) + " gave code " + std::to_string(platform::number(code)) + " \"" +
         message + "\"";
}

// Saves `s` and `bank` and expects both refused with `code` and `message`;
// "" when they were, else what happened instead.
std::string bothSavesRefused(song::Song& s, const std::string& songFile,
                             const patterns::PatternBank& bank, const std::string& bankFile,
                             platform::ErrorCode code, const std::string& message) {
  const song::SongFileResult saved = song::SaveSong(s, songFile);
  if (saved.code != code || saved.message != message) {
    return describe("the song save", saved.code, saved.message);
  }
  ListBoxDouble rows;
  const patterns::PatternFileResult banked = patterns::SavePatternBank(bank, rows, bankFile);
  if (banked.code != code || banked.message != message) {
    return describe("the bank save", banked.code, banked.message);
  }
  return {};
}

class SaveFault : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.ok());
    song::Song a = earlierSong;
    ASSERT_TRUE(song::SaveSong(a, songPath()).ok());
    ASSERT_TRUE(patterns::SavePatternBank(earlierBank, list, bankPath()).ok());
    earlierSongBytes = fileBytes(songPath());
    earlierBankBytes = fileBytes(bankPath());
    ASSERT_EQ(earlierSongBytes, song::formatSongFile(earlierSong));
    ASSERT_EQ(earlierBankBytes, bankBytes(earlierBank));
  }

  std::string songPath() const { return folder.file("song.kov"); }
  std::string bankPath() const { return folder.file("rhythmp"); }

  // Empty when the song file and the bank hold their earlier bytes and the
  // folder holds nothing else; otherwise what is wrong.
  std::string earlierFilesIntact() const {
    if (fileBytes(songPath()) != earlierSongBytes) return "the earlier song file changed";
    if (fileBytes(bankPath()) != earlierBankBytes) return "the earlier rhythmp changed";
    std::vector<std::string> names = namesIn(folder.path());
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"rhythmp", "song.kov"}) {
      std::string all;
      for (const auto& n : names) all += " " + n;
      return "the folder holds:" + all;
    }
    return {};
  }

  // After the fault has passed, saving works again and writes the new content.
  void expectLaterSavesSucceed() {
    song::Song s = laterSong;
    const song::SongFileResult saved = song::SaveSong(s, songPath());
    EXPECT_TRUE(saved.ok()) << saved.message;
    EXPECT_EQ(fileBytes(songPath()), song::formatSongFile(laterSong));
    song::Song loaded;
    EXPECT_TRUE(song::LoadSong(loaded, songPath()).ok());
    EXPECT_EQ(loaded.chart, laterSong.chart);

    ListBoxDouble rows;
    const patterns::PatternFileResult bank = patterns::SavePatternBank(laterBank, rows, bankPath());
    EXPECT_TRUE(bank.ok()) << bank.message;
    EXPECT_EQ(fileBytes(bankPath()), bankBytes(laterBank));
  }

  TempFolder folder;
  ListBoxDouble list;
  const song::Song earlierSong = makeSong("Earlier", 0);
  const song::Song laterSong = makeSong("Later", 5);
  const patterns::PatternBank earlierBank = makeBank("old", 100);
  const patterns::PatternBank laterBank = makeBank("new", 60);
  std::string earlierSongBytes;
  std::string earlierBankBytes;
};

struct ReadOnlyCase {
  const char* what;
  mode_t folderMode;
  mode_t fileMode;
  bool folderBlocks;  // else the files themselves are read-only
};

TEST_F(SaveFault, ReadOnlyFolderOrFilesRefuseTheSaveAndKeepTheEarlierFiles) {
  const ReadOnlyCase cases[] = {
      {"read-only folder, writable files", 0555, 0666, true},
      {"writable folder, read-only files", 0777, 0444, false},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(songPath().c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(bankPath().c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folderMode), 0);

    const ChildAnswer answer = runInChild([&]() -> std::string {
      if (std::string dropped = becomeUnprivileged(); !dropped.empty()) return dropped;
      const std::string& blocked = c.folderBlocks ? folder.path() : songPath();
      if (::access(blocked.c_str(), W_OK) == 0) {
        return "skip: permission bits are not enforced for this user";
      }
      song::Song s = laterSong;
      s.filePath = "earlier.kov";
      if (std::string refused = bothSavesRefused(s, songPath(), laterBank, bankPath(),
                                                 kAccessDenied, kReadOnlyMessage);
          !refused.empty()) {
        return refused;
      }
      if (s.filePath != "earlier.kov") return "a refused save changed filePath";
      return {};
    });
    if (isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
    ASSERT_TRUE(answer.answered) << answer.text;
    EXPECT_EQ(answer.text, "");
    EXPECT_EQ(earlierFilesIntact(), "");

    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(songPath().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(bankPath().c_str(), 0644), 0);
  }
  expectLaterSavesSucceed();
}

TEST_F(SaveFault, AFileSizeLimitFailsTheSaveAsADiskFullAndKeepsTheEarlierFiles) {
  const ChildAnswer answer = runInChild([&]() -> std::string {
    // Smaller than either file, so the limit strikes halfway through a write.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "skip: " + errnoText("setrlimit");
    song::Song s = laterSong;
    return bothSavesRefused(s, songPath(), laterBank, bankPath(), kDiskFull, kDiskFullMessage);
  });
  if (isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(earlierFilesIntact(), "");
  expectLaterSavesSucceed();
}

TEST_F(SaveFault, AFullFileSystemFailsTheSaveAndKeepsTheEarlierFiles) {
  const std::string small = folder.file("small");
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  // All of it runs in the child, inside the child's own mounts.
  const ChildAnswer answer = runInChild([&]() -> std::string {
    if (std::string own = ownMountNamespace(); !own.empty()) return own;
    if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      return "skip: cannot mount a small tmpfs (" + errnoText("mount") + ")";
    }
    const std::string songFile = small + "/song.kov";
    const std::string bankFile = small + "/rhythmp";
    song::Song earlier = earlierSong;
    ListBoxDouble rows;
    if (!song::SaveSong(earlier, songFile).ok() ||
        !patterns::SavePatternBank(earlierBank, rows, bankFile).ok()) {
      return "the earlier files could not be written";
    }

    const std::string filler = small + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return errnoText("creating the filler");
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const int fillErrno = errno;
    ::close(fd);
    if (fillErrno != ENOSPC)
      return "the filler stopped with " + std::string(std::strerror(fillErrno));

    song::Song s = laterSong;
    if (std::string refused =
            bothSavesRefused(s, songFile, laterBank, bankFile, kDiskFull, kDiskFullMessage);
        !refused.empty()) {
      return refused;
    }
    if (fileBytes(songFile) != earlierSongBytes) return "the earlier song file changed";
    if (fileBytes(bankFile) != earlierBankBytes) return "the earlier rhythmp changed";
    if (namesIn(small).size() != 3) return "a failed save left a file behind";

    ::unlink(filler.c_str());
    if (!song::SaveSong(s, songFile).ok()) return "the save after freeing space failed";
    if (!patterns::SavePatternBank(laterBank, rows, bankFile).ok()) {
      return "the bank save after freeing space failed";
    }
    if (fileBytes(songFile) != song::formatSongFile(laterSong)) return "the later song is wrong";
    if (fileBytes(bankFile) != bankBytes(laterBank)) return "the later rhythmp is wrong";
    if (namesIn(small).size() != 2) return "a good save left a file behind";
    return {};
  });
  if (isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, "");
}

// The temporary a save writes through: "." + the file's name + "." + six
// characters, beside the file.
bool isSaveTemporary(const std::string& name) {
  static const std::regex kTemporary(R"(\.(song\.kov|rhythmp)\.[A-Za-z0-9]{6})");
  return std::regex_match(name, kTemporary);
}

TEST_F(SaveFault, AKillInTheMiddleOfSavingLeavesACompleteFile) {
  const song::Song songs[2] = {makeSong("First", 3), makeSong("Second", 7)};
  const patterns::PatternBank banks[2] = {makeBank("one", 90), makeBank("two", 70)};
  const std::string songBytes[2] = {song::formatSongFile(songs[0]), song::formatSongFile(songs[1])};
  const std::string banksBytes[2] = {bankBytes(banks[0]), bankBytes(banks[1])};

  constexpr unsigned kSeed = 20240601;
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> savesBeforeKill(0, 5);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  constexpr int kRounds = 30;
  int replacedRounds = 0;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(kSeed));
    const std::string songBefore = fileBytes(songPath());
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(progress[0]);
      // Saves for ever, telling the parent after each complete save.
      for (int i = 0; i < 100000; ++i) {
        song::Song s = songs[i % 2];
        const char songDone = song::SaveSong(s, songPath()).ok() ? 's' : 'x';
        if (::write(progress[1], &songDone, 1) != 1) break;
        ListBoxDouble rows;
        const char bankDone =
            patterns::SavePatternBank(banks[i % 2], rows, bankPath()).ok() ? 'b' : 'x';
        if (::write(progress[1], &bankDone, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(progress[1]);

    // Let a random number of saves complete, then kill at a random moment.
    const int wanted = savesBeforeKill(random);
    std::string seen;
    char c = 0;
    while (static_cast<int>(seen.size()) < wanted && ::read(progress[0], &c, 1) == 1) seen += c;
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
    ASSERT_EQ(seen.find('x'), std::string::npos) << "a save in the child failed";

    const std::string songNow = fileBytes(songPath());
    const std::string bankNow = fileBytes(bankPath());
    EXPECT_TRUE(songNow == earlierSongBytes || songNow == songBytes[0] || songNow == songBytes[1])
        << "the song file is not one complete save";
    EXPECT_TRUE(bankNow == earlierBankBytes || bankNow == banksBytes[0] || bankNow == banksBytes[1])
        << "rhythmp is not one complete save";
    // Once a save was reported complete, its file has replaced the earlier one.
    if (seen.find('s') != std::string::npos) {
      EXPECT_NE(songNow, earlierSongBytes);
    }
    if (seen.find('b') != std::string::npos) {
      EXPECT_NE(bankNow, earlierBankBytes);
    }
    if (songNow != songBefore) ++replacedRounds;

    for (const std::string& name : namesIn(folder.path())) {
      if (name == "song.kov" || name == "rhythmp") continue;
      EXPECT_TRUE(isSaveTemporary(name)) << "unexpected file " << name;
    }
  }

  // A killed save can leave its temporary behind; it is never renamed over
  // the file and a later save does not trip over it or add another.
  auto temporaries = [&] {
    int n = 0;
    for (const std::string& name : namesIn(folder.path())) n += isSaveTemporary(name) ? 1 : 0;
    return n;
  };
  const int stale = temporaries();
  std::printf(
      "killed %d saving children: the song file changed in %d rounds, "
      "%d stale temporaries left\n",
      kRounds, replacedRounds, stale);
  RecordProperty("stale_temporaries", stale);
  expectLaterSavesSucceed();
  EXPECT_EQ(temporaries(), stale);
}

}  // namespace
}  // namespace kov::test
