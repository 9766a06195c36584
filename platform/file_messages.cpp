#include "platform/file_messages.h"

#include <array>
#include <optional>

#include "platform/catalogue.h"

namespace kov::platform {
namespace {

constexpr const char* kContext = "FileMessages";

// What goes where a text says %1, %2, %3.
enum class Fill { kNone, kCode, kDescription, kPath, kWriteReason, kLimitMiB, kDetail };

struct Message {
  FileOperation operation;
  std::optional<ErrorCode> code;  // nullopt: every code without a row of its own
  const char* text;
  std::array<Fill, 3> fills;
  bool translated = true;  // false for a pattern that holds no words
};

using enum FileOperation;

constexpr const char* kReadOnly = KOV_TR_NOOP("FileMessages", "読み取り専用です");
constexpr const char* kFailed = KOV_TR_NOOP("FileMessages", "エラーが発生しました(%1)");
// A failed read also says what went wrong, right after the number.
constexpr const char* kFailedReading = KOV_TR_NOOP("FileMessages", "エラーが発生しました(%1)%2");

constexpr std::array kMessages = {
    Message{kLoadSong, kAccessDenied, kReadOnly, {}},
    Message{kLoadSong, std::nullopt, kFailedReading, {Fill::kCode, Fill::kDescription}},
    Message{kSaveSong, kAccessDenied, kReadOnly, {}},
    Message{kSaveSong, std::nullopt, kFailed, {Fill::kCode}},
    Message{kLoadPatternBank, kAccessDenied, kReadOnly, {}},
    Message{kLoadPatternBank,
            std::nullopt,
            KOV_TR_NOOP("FileMessages", "バッキングパターンファイル(rhythmp)が見つかりません(%1)"),
            {Fill::kCode}},
    Message{kReadPatterns,
            std::nullopt,
            KOV_TR_NOOP("FileMessages", "バッキングパターンファイル %1 を読めません: %2 (%3)"),
            {Fill::kPath, Fill::kDescription, Fill::kCode}},
    Message{kSavePatternBank, kAccessDenied, kReadOnly, {}},
    Message{kSavePatternBank, std::nullopt, kFailed, {Fill::kCode}},
    Message{kOpenChart, std::nullopt, kFailedReading, {Fill::kCode, Fill::kDescription}},
    Message{kReadChart,
            kFileTooLarge,
            KOV_TR_NOOP("FileMessages", "%1: %2 MiB より大きく、コード譜としては大きすぎます (%3)"),
            {Fill::kPath, Fill::kLimitMiB, Fill::kCode}},
    Message{kReadChart,
            std::nullopt,
            "%1: %2 (%3)",
            {Fill::kPath, Fill::kDescription, Fill::kCode},
            false},
    Message{kWriteExport,
            std::nullopt,
            KOV_TR_NOOP("FileMessages", "%1 に書き込めません: %2 (%3)"),
            {Fill::kPath, Fill::kWriteReason, Fill::kCode}},
    Message{kEncodeAudio,
            std::nullopt,
            KOV_TR_NOOP("FileMessages", "%1 に書き込めません: エンコーダーが断りました: %2 (%3)"),
            {Fill::kPath, Fill::kDetail, Fill::kCode}},
};

// Why kov-render could not write a file, in the words of one who exports.
struct WriteReason {
  std::optional<ErrorCode> code;  // nullopt: every other code
  const char* text;
};

constexpr std::array kWriteReasons = {
    WriteReason{
        kAccessDenied,
        KOV_TR_NOOP("FileMessages",
                    "書き込めません(読み取り専用のファイルかフォルダ、または同じ名前のフォルダ)")},
    WriteReason{kPathNotFound, KOV_TR_NOOP("FileMessages", "フォルダがありません")},
    WriteReason{kDiskFull, KOV_TR_NOOP("FileMessages", "ディスクがいっぱいです")},
    WriteReason{std::nullopt, KOV_TR_NOOP("FileMessages", "書き込みエラー")},
};

// The row for `code` when there is one, else the row for every other code.
template <typename Row, size_t N, typename Matches>
const Row& pick(const std::array<Row, N>& rows, ErrorCode code, Matches matches) {
  const Row* other = nullptr;
  for (const Row& row : rows) {
    if (!matches(row)) continue;
    if (row.code == code) return row;
    if (!row.code && other == nullptr) other = &row;
  }
  return *other;
}

std::string writeReason(ErrorCode code) {
  return translate(kContext,
                   pick(kWriteReasons, code, [](const WriteReason&) { return true; }).text);
}

}  // namespace

std::string fileFailureMessage(const FileFailure& failure) {
  const Message& message = pick(kMessages, failure.code, [&](const Message& row) {
    return row.operation == failure.operation;
  });
  std::array<std::string, 3> values;
  for (size_t i = 0; i < values.size(); ++i) {
    switch (message.fills[i]) {
      case Fill::kNone:
        break;
      case Fill::kCode:
        values[i] = std::to_string(number(failure.code));
        break;
      case Fill::kDescription:
        values[i] = failure.description.empty() ? describeError(failure.code) : failure.description;
        break;
      case Fill::kPath:
        values[i] = failure.path;
        break;
      case Fill::kWriteReason:
        values[i] = writeReason(failure.code);
        break;
      case Fill::kLimitMiB:
        values[i] = std::to_string(failure.limitBytes >> 20);
        break;
      case Fill::kDetail:
        values[i] = failure.detail;
        break;
    }
  }
  const std::string text = message.translated ? translate(kContext, message.text) : message.text;
  return fillIn(text, {values[0], values[1], values[2]});
}

}  // namespace kov::platform
