#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "platform/cp932.h"
#include "platform/error_codes.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace kov::platform;

using kov::test::slurp;
using kov::test::TempDir;

TEST(Cp932, RoundTripsJapaneseAndAscii) {
  const std::string title = "枯葉 (Autumn Leaves) ～ ①";
  std::string bytes = utf8ToCp932(title);
  EXPECT_NE(bytes, title);
  // "枯" is 0x8C 0xCD in CP932.
  EXPECT_EQ(bytes.substr(0, 2), "\x8C\xCD");
  EXPECT_EQ(cp932ToUtf8(bytes), title);
}

TEST(Cp932, UnencodableCharactersBecomeQuestionMarks) {
  // An emoji, a Korean syllable and a broken UTF-8 byte cannot be held.
  EXPECT_EQ(utf8ToCp932("A\xF0\x9F\x8E\xB5"
                        "B\xEA\xB0\x80"
                        "C\xFF"
                        "D"),
            "A?B?C?D");
}

TEST(Cp932, InvalidBytesAreReplacedNotFatal) {
  // A lead byte with a bad trail byte, a lone lead byte at the end.
  std::string decoded = cp932ToUtf8(std::string("x\x81\x20y\x82", 5));
  EXPECT_EQ(decoded.front(), 'x');
  EXPECT_NE(decoded.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(decoded.find('y'), std::string::npos);
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_FALSE(cp932ToUtf8(one + one + one).empty()) << b;
  }
}

TEST(TextReader, ReadsLinesWithAnyLineEnd) {
  TextWriter w;
  w.writeLine("曲名,0");
  w.writeLine("");
  TextReader r(w.bytes() + "lf\nlast");
  std::string line;
  ASSERT_EQ(r.readLine(line), kOk);
  EXPECT_EQ(line, "曲名,0");
  ASSERT_EQ(r.readLine(line), kOk);
  EXPECT_EQ(line, "");
  ASSERT_EQ(r.readLine(line), kOk);
  EXPECT_EQ(line, "lf");
  ASSERT_EQ(r.readLine(line), kOk);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(r.readLine(line), kInputPastEnd);
}

TEST(TextReader, FieldsIgnoreBlanksAndLineLayout) {
  // Numbers in print form, split over lines differently, extra blanks and tabs.
  TextReader r(" 0 , 1 ,\r\n 10 \r\n  -5,\t7   ,8\r\n\r\n 255 ,0\r\nnext\r\n");
  int16_t a, b, c, d, e, f;
  uint8_t g, h;
  ASSERT_EQ(r.readInt16(a), kOk);
  ASSERT_EQ(r.readInt16(b), kOk);
  ASSERT_EQ(r.readInt16(c), kOk);
  ASSERT_EQ(r.readInt16(d), kOk);
  ASSERT_EQ(r.readInt16(e), kOk);
  ASSERT_EQ(r.readInt16(f), kOk);
  ASSERT_EQ(r.readByte(g), kOk);
  ASSERT_EQ(r.readByte(h), kOk);
  EXPECT_EQ((std::vector<int>{a, b, c, d, e, f, g, h}),
            (std::vector<int>{0, 1, 10, -5, 7, 8, 255, 0}));
  // The last number took its line end with it: the next line reads whole.
  std::string line;
  ASSERT_EQ(r.readLine(line), kOk);
  EXPECT_EQ(line, "next");
}

TEST(TextReader, FieldErrors) {
  struct Case {
    const char* text;
    bool asByte;
    ErrorCode code;
  } cases[] = {
      {" 32767 ", false, kOk},
      {" 32768 ", false, kOverflow},
      {"-32768", false, kOk},
      {"-32769", false, kOverflow},
      {" 99999999999999999 ", false, kOverflow},
      {" 256 ", true, kOverflow},
      {"-1", true, kOverflow},
      {" 12a ", false, kTypeMismatch},
      {"abc", true, kTypeMismatch},
      {" , 3", false, kTypeMismatch},
      {"-", false, kTypeMismatch},
      {"", false, kInputPastEnd},
      {"  \r\n \r\n", true, kInputPastEnd},
  };
  for (const auto& c : cases) {
    TextReader r(c.text);
    int16_t i16;
    uint8_t u8;
    ErrorCode rc = c.asByte ? r.readByte(u8) : r.readInt16(i16);
    EXPECT_EQ(rc, c.code) << '"' << c.text << '"';
  }
}

TEST(PrintForm, BlanksAroundAndMinusInPlaceOfLeadingBlank) {
  EXPECT_EQ(printForm(0), " 0 ");
  EXPECT_EQ(printForm(1024), " 1024 ");
  EXPECT_EQ(printForm(-12), "-12 ");
}

TEST_F(TempDir, AtomicWriteReplacesAndLeavesNoTemporary) {
  fs::path target = dir / "song.kov";
  ASSERT_EQ(writeFileAtomic(target, "old\r\n"), kOk);
  ASSERT_EQ(writeFileAtomic(target, "new\r\n"), kOk);
  EXPECT_EQ(slurp(target), "new\r\n");
  std::string back;
  ASSERT_EQ(readWholeFile(target, back), kOk);
  EXPECT_EQ(back, "new\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TempDir, ErrorCodesOfTheFileLayer) {
  std::string bytes;
  EXPECT_EQ(readWholeFile(dir / "missing", bytes), kFileNotFound);
  EXPECT_EQ(readWholeFile(dir, bytes), kAccessDenied);
  EXPECT_EQ(writeFileAtomic(dir / "no-such-folder" / "a.kov", "x"), kPathNotFound);
  EXPECT_EQ(readWholeFile(dir / "no-such-folder" / "a.kov", bytes), kFileNotFound);
  fs::create_directory(dir / "sub");
  EXPECT_EQ(writeFileAtomic(dir / "sub", "x"), kAccessDenied);
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

TEST_F(TempDir, ReadOnlyTargetIsRefusedAndKept) {
  fs::path target = dir / "ro.kov";
  ASSERT_EQ(writeFileAtomic(target, "keep"), kOk);
  fs::permissions(target, fs::perms::owner_read);
  const kov::test::ChildAnswer answer = kov::test::runWithoutPrivileges(
      [&] { return std::to_string(number(writeFileAtomic(target, "lost"))); });
  if (kov::test::isSkip(answer)) GTEST_SKIP() << answer.text.substr(6);
  ASSERT_TRUE(answer.answered) << answer.text;
  EXPECT_EQ(answer.text, std::to_string(number(kAccessDenied)));
  EXPECT_EQ(slurp(target), "keep");
}

TEST_F(TempDir, DiskFullLeavesOldFileIntact) {
  fs::path target = dir / "big";
  ASSERT_EQ(writeFileAtomic(target, "old contents"), kOk);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit stands in for a full disk.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    ErrorCode rc = writeFileAtomic(target, std::string(100000, 'x'));
    _exit(rc == kDiskFull ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the save was killed instead of failing";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(target), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(ErrorCodes, DescriptionsAreJapaneseAndDistinct) {
  EXPECT_EQ(errorFromErrno(EACCES), kAccessDenied);
  EXPECT_EQ(errorFromErrno(EROFS), kAccessDenied);
  EXPECT_EQ(errorFromErrno(ENOENT), kFileNotFound);
  EXPECT_EQ(errorFromErrno(ENOSPC), kDiskFull);
  EXPECT_EQ(errorFromErrno(EIO), kDeviceIo);
  EXPECT_NE(describeError(kFileNotFound), describeError(kInputPastEnd));
  EXPECT_FALSE(describeError(static_cast<ErrorCode>(12345)).empty());
}
