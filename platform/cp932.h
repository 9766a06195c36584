#pragma once

#include <string>
#include <string_view>

namespace kov::platform {

// CP932 (Shift_JIS as Windows writes it) exists only at the file boundary;
// everything inside the program is UTF-8.

// Bytes that are not valid CP932 become U+FFFD; decoding never fails.
std::string cp932ToUtf8(std::string_view bytes);

// A character that CP932 cannot hold is written as "?"; so is invalid UTF-8.
std::string utf8ToCp932(std::string_view utf8);

}  // namespace kov::platform
