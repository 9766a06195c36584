#pragma once

#include <iosfwd>
#include <string>

namespace kov::platform {

// File and input errors carry fixed numbers, which the messages show in
// decimal ("エラーが発生しました(53)") so a user can report them. Scoped, so
// that a code is never taken for a count or an exit status; number() gives
// the shown number.
enum class ErrorCode : int {
  kOk = 0,
  kOverflow = 6,
  // An input larger than its reader takes, refused before it is read.
  kFileTooLarge = 7,
  kTypeMismatch = 13,
  kFileNotFound = 53,
  kDeviceIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kAccessDenied = 75,
  kPathNotFound = 76,
  kInvalidValue = 380,
};
using enum ErrorCode;

// The number a message shows for `code`.
constexpr int number(ErrorCode code) {
  return static_cast<int>(code);
}
// Writes the number, for test reports and logs.
std::ostream& operator<<(std::ostream& out, ErrorCode code);

// Maps an errno value to the code family above.
ErrorCode errorFromErrno(int err);

// A short description of an error code, in the language of the catalogue,
// for the messages that append one.
std::string describeError(ErrorCode code);

}  // namespace kov::platform
