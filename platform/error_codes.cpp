#include "platform/error_codes.h"

#include <cerrno>

namespace kov::platform {

int errorFromErrno(int err) {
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

std::string describeError(int code) {
  switch (code) {
    case kOverflow:
      return "オーバーフローしました。";
    case kTypeMismatch:
      return "型が一致しません。";
    case kFileNotFound:
      return "ファイルが見つかりません。";
    case kDeviceIo:
      return "デバイス I/O エラーです。";
    case kDiskFull:
      return "ディスクの空き容量が不足しています。";
    case kInputPastEnd:
      return "ファイルの終わりを越えて読み込もうとしました。";
    case kAccessDenied:
      return "パス名が無効です。アクセスできません。";
    case kPathNotFound:
      return "パスが見つかりません。";
    case kInvalidValue:
      return "プロパティの値が無効です。";
    default:
      return "アプリケーション定義またはオブジェクト定義のエラーです。";
  }
}

}  // namespace kov::platform
