#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kov::fuzz {

// Turns a broken property into a crash, which libFuzzer reports and keeps
// the input of.
inline void require(const std::string& failure) {
  if (failure.empty()) return;
  std::fprintf(stderr, "property broken: %s\n", failure.c_str());
  std::abort();
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kov::fuzz

// One libFuzzer entry point per target, each running one check.
#define KOV_FUZZ_TARGET(check)                                              \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    kov::fuzz::require(kov::fuzz::check(kov::fuzz::asText(data, size)));    \
    return 0;                                                               \
  }
