#pragma once

#include <string>

#include "platform/error_codes.h"

namespace kov::platform {

// What a file operation gives its caller: the code of its first failure, or
// kOk, and the message the caller shows for it.
struct FileResult {
  ErrorCode code = kOk;
  std::string message;
  bool ok() const { return code == kOk; }
};

}  // namespace kov::platform
