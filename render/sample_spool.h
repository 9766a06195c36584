#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/error_codes.h"

namespace kov::render {

// Rendered samples set aside until the whole render has been measured: an
// hour of stereo float is some 1.3 GB, more than memory should hold, so
// they go to a nameless file in the folder the export goes to, which the
// system removes when the spool is closed, whatever happens. The first
// error sticks.
class SampleSpool {
 public:
  SampleSpool() = default;
  ~SampleSpool();
  SampleSpool(const SampleSpool&) = delete;
  SampleSpool& operator=(const SampleSpool&) = delete;

  // In the folder of the file `beside`.
  platform::ErrorCode open(const std::string& beside);
  platform::ErrorCode append(std::span<const float> samples);
  // Reads back from the start, `out.size()` samples at a time; returns how
  // many were read, 0 at the end or after an error.
  size_t read(std::span<float> out);
  platform::ErrorCode error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  platform::ErrorCode error_ = platform::kOk;
  bool reading_ = false;
};

}  // namespace kov::render
