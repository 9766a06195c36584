#include "platform/file_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace kov::platform {
namespace {

// Every operation's texts: the read-only one where it has one, the one for
// every other code, and the codes with words of their own.
TEST(FileFailureMessage, EachOperationSaysItInItsOwnWords) {
  using enum FileOperation;
  struct Case {
    FileFailure failure;
    std::string expected;
  };
  const std::string described = describeError(kInputPastEnd);
  const Case cases[] = {
      {{kLoadSong, kAccessDenied}, "読み取り専用です"},
      {{kLoadSong, kInputPastEnd}, "エラーが発生しました(62)" + described},
      {{kSaveSong, kAccessDenied}, "読み取り専用です"},
      {{kSaveSong, kDiskFull}, "エラーが発生しました(61)"},
      {{kLoadPatternBank, kAccessDenied}, "読み取り専用です"},
      {{kLoadPatternBank, kFileNotFound},
       "バッキングパターンファイル(rhythmp)が見つかりません(53)"},
      {{kSavePatternBank, kAccessDenied}, "読み取り専用です"},
      {{kSavePatternBank, kOverflow}, "エラーが発生しました(6)"},
      // The window's chart reader has no read-only text: a folder is an error like any other.
      {{kOpenChart, kAccessDenied}, "エラーが発生しました(75)" + describeError(kAccessDenied)},
      {{kOpenChart, kInputPastEnd}, "エラーが発生しました(62)" + described},
      {{.operation = kReadChart, .code = kFileTooLarge, .path = "a.txt", .limitBytes = 16u << 20},
       "a.txt: 16 MiB より大きく、コード譜としては大きすぎます (7)"},
      {{.operation = kReadChart, .code = kInputPastEnd, .path = "a.txt"},
       "a.txt: " + described + " (62)"},
      {{kWriteExport, kAccessDenied, "o.mid"},
       "o.mid に書き込めません: "
       "書き込めません(読み取り専用のファイルかフォルダ、または同じ名前のフォルダ) (75)"},
      {{kWriteExport, kPathNotFound, "o.mid"}, "o.mid に書き込めません: フォルダがありません (76)"},
      {{kWriteExport, kDiskFull, "o.mid"}, "o.mid に書き込めません: ディスクがいっぱいです (61)"},
      {{kWriteExport, kDeviceIo, "o.mid"}, "o.mid に書き込めません: 書き込みエラー (57)"},
      {{kEncodeAudio, kDeviceIo, "o.ogg", "bad rate"},
       "o.ogg に書き込めません: エンコーダーが断りました: bad rate (57)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileFailureMessage(c.failure), c.expected) << c.expected;
  }
}

// A code outside the family still gets the operation's general text, with
// its number as it came.
TEST(FileFailureMessage, AnUnknownCodeShowsItsNumber) {
  const auto odd = static_cast<ErrorCode>(12345);
  EXPECT_EQ(fileFailureMessage({FileOperation::kSaveSong, odd}), "エラーが発生しました(12345)");
  EXPECT_EQ(fileFailureMessage({FileOperation::kWriteExport, odd, "x"}),
            "x に書き込めません: 書き込みエラー (12345)");
}

}  // namespace
}  // namespace kov::platform
