// kov-render as a user runs it, against paths and streams that are not plain
// files: FIFOs, endless devices, oversized songs, long names, symbolic links,
// a full or closed standard output, and an interrupt during an export.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixtures.h"
#include "platform/error_codes.h"
#include "sanitizer.h"

namespace kov::cli {
namespace {

using test::kAddressSanitizer;

using test::chord;

struct Ran {
  int status = -1;  // the exit status; -1 when ended by a signal
  std::string err;
};

// Runs the built program in `folder` with `args` and the shell's `redirect`
// for its standard output; `prefix` goes before it (a ulimit, say). A
// `timeout` ends a run that blocks.
Ran runIn(const test::TempFolder& folder, const std::string& args,
          const std::string& redirect = ">out.txt", const std::string& prefix = "") {
  const std::string command = "cd '" + folder.path() + "' && " + prefix +
                              "KOV_LANG=ja timeout 20 '" + KOV_RENDER_EXE "' " + args + " " +
                              redirect + " 2>err.txt";
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  Ran r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = test::readFile(folder / "err.txt");
  return r;
}

patterns::PatternBank bank() {
  patterns::PatternBank b;
  b.slots[0].name = patterns::kNoBackingName;
  b.slots[0].count = 4;
  b.slots[1].name = "beat";
  b.slots[1].count = 4;
  for (int i = 0; i < patterns::kSteps; i += 12) b.slots[1].steps[static_cast<size_t>(i)] = 100;
  return b;
}

class ProgramBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeBank(dir_, "rhythmp", bank());
    song::Song s;
    s.settings.pattern = 1;
    s.chart.cells[0] = chord(1);
    test::writeSong(dir_, "song.kov", s);
  }
  test::TempFolder dir_;
};

TEST_F(ProgramBoundary, FifosAndDevicesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const Ran bankFifo = runIn(dir_, "song.kov --patterns fifo -o o.mid");
  EXPECT_EQ(bankFifo.status, 1) << bankFifo.err;
  EXPECT_EQ(bankFifo.err, "kov-render: fifo: 読み取り専用です\n");
  const Ran songFifo = runIn(dir_, "fifo -o o.mid");
  EXPECT_EQ(songFifo.status, 1) << songFifo.err;
  EXPECT_NE(songFifo.err.find("fifo: "), std::string::npos) << songFifo.err;

  // An endless device under a memory limit: refused, not read until the
  // allocation fails and the program aborts.
  const std::string limit = kAddressSanitizer ? "" : "ulimit -v 400000; ";
  const Ran zero = runIn(dir_, "/dev/zero -o o.mid", ">out.txt", limit);
  EXPECT_EQ(zero.status, 1) << zero.err;
  EXPECT_EQ(zero.err.rfind("kov-render: /dev/zero: ", 0), 0u) << zero.err;
  EXPECT_FALSE(test::fs::exists(dir_ / "o.mid"));
}

TEST_F(ProgramBoundary, ASongFileOverTheCapIsRefusedWithItsReason) {
  std::string bytes = test::readFile(dir_ / "song.kov");
  bytes.resize(platform::kMaxInputBytes + 1, ' ');
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "huge.kov", bytes), platform::kOk);
  const Ran r = runIn(dir_, "huge.kov -o o.mid");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kov-render: huge.kov: エラーが発生しました(7)" +
                       platform::describeError(platform::kFileTooLarge) + "\n");
}

TEST_F(ProgramBoundary, LongOutputNamesAndLinkedOutputsAreWritten) {
  const std::string longName = std::string(251, 'n') + ".mid";
  EXPECT_EQ(runIn(dir_, "song.kov -o " + longName).status, 0);
  EXPECT_EQ(test::readFile(dir_ / longName).substr(0, 4), "MThd");

  test::fs::create_directory(dir_ / "exports");
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "exports/take.mid", "earlier"), platform::kOk);
  test::fs::create_symlink("exports/take.mid", dir_ / "take.mid");
  EXPECT_EQ(runIn(dir_, "song.kov -o take.mid").status, 0);
  EXPECT_TRUE(test::fs::is_symlink(dir_ / "take.mid"));
  EXPECT_EQ(test::readFile(dir_ / "exports/take.mid").substr(0, 4), "MThd");
}

TEST_F(ProgramBoundary, AFailedWriteToStandardOutputIsSaid) {
  const Ran full = runIn(dir_, "song.kov --chart", ">/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.rfind("kov-render: 標準出力に書き込めません: ", 0), 0u) << full.err;
  const Ran closed = runIn(dir_, "song.kov --tsv", ">&-");
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "kov-render: 標準出力に書き込めません: 閉じられています\n");
  // The same outputs to a file that takes them succeed.
  EXPECT_EQ(runIn(dir_, "song.kov --chart").status, 0);
}

// What the synthesizer's libraries print while a soundfont fails to load
// stays off the terminal: the user reads one line of ours.
TEST_F(ProgramBoundary, ASoundfontThatDoesNotLoadSaysSoInOneLine) {
  const std::string font = test::testSoundfont();
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "text.sf2", "not a soundfont at all\n"),
            platform::kOk);
  struct Case {
    const char* file;
    std::string line;  // the whole of what the program says
  };
  std::vector<Case> cases = {
      {"text.sf2", "kov-render: text.sf2 はサウンドフォントではありません\n"},
      {"empty.sf2", "kov-render: empty.sf2 はサウンドフォントではありません\n"},
  };
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "empty.sf2", ""), platform::kOk);
  if (!font.empty()) {
    // A soundfont cut short: its header says it is one, its chunks run out.
    const std::string whole = test::readFile(font);
    ASSERT_EQ(platform::writeFileAtomic(dir_ / "cut.sf2", whole.substr(0, whole.size() / 3)),
              platform::kOk);
    cases.push_back({"cut.sf2", "kov-render: サウンドフォントを読み込めません: cut.sf2("});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Ran r = runIn(dir_, std::string("song.kov -o o.wav --soundfont ") + c.file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(test::fs::exists(dir_ / "o.wav"));
  }
}

TEST_F(ProgramBoundary, AnInterruptedExportLeavesNoTemporaryAndKeepsTheEarlierFile) {
  const std::string font = test::testSoundfont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  // The longest song the chart holds, so the export is still running when
  // the interrupt comes.
  song::Song s;
  s.settings.pattern = 1;
  s.settings.tempoIndex = 0;
  s.settings.choruses = 6;
  for (int bar = 0; bar < 72; ++bar)
    s.chart.cells[static_cast<size_t>(bar * 4)] = chord(1 + bar % 12);
  test::writeSong(dir_, "long.kov", s);
  ASSERT_EQ(platform::writeFileAtomic(dir_ / "long.wav", "earlier"), platform::kOk);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir_.path().c_str()) != 0) _exit(120);
    execl(KOV_RENDER_EXE, "kov-render", "long.kov", "-o", "long.wav", "--soundfont", font.c_str(),
          static_cast<char*>(nullptr));
    _exit(121);
  }
  // Wait for the temporary beside the output, then interrupt.
  bool seen = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!seen && std::chrono::steady_clock::now() < until) {
    for (const std::string& name : dir_.names()) seen = seen || name.rfind(".long.wav.", 0) == 0;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(seen) << "the export never made its temporary file";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the export finished before the interrupt";
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  for (const std::string& name : dir_.names()) EXPECT_NE(name.rfind(".long.wav.", 0), 0u) << name;
  EXPECT_EQ(test::readFile(dir_ / "long.wav"), "earlier");
}

}  // namespace
}  // namespace kov::cli
