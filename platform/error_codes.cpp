#include "platform/error_codes.h"

#include <cerrno>
#include <ostream>

#include "platform/catalogue.h"

namespace kov::platform {

ErrorCode errorFromErrno(int err) {
  switch (err) {
    case 0:
      return kOk;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return kDeviceIo;
  }
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << number(code);
}

std::string describeError(ErrorCode code) {
  switch (code) {
    case kOverflow:
      return translate("Errors", "オーバーフローしました。");
    case kFileTooLarge:
      return translate("Errors", "ファイルが大きすぎます。");
    case kTypeMismatch:
      return translate("Errors", "型が一致しません。");
    case kFileNotFound:
      return translate("Errors", "ファイルが見つかりません。");
    case kDeviceIo:
      return translate("Errors", "デバイス I/O エラーです。");
    case kDiskFull:
      return translate("Errors", "ディスクの空き容量が不足しています。");
    case kInputPastEnd:
      return translate("Errors", "ファイルの終わりを越えて読み込もうとしました。");
    case kAccessDenied:
      return translate("Errors", "パス名が無効です。アクセスできません。");
    case kPathNotFound:
      return translate("Errors", "パスが見つかりません。");
    case kInvalidValue:
      return translate("Errors", "プロパティの値が無効です。");
    default:
      return translate("Errors", "アプリケーション定義またはオブジェクト定義のエラーです。");
  }
}

}  // namespace kov::platform
