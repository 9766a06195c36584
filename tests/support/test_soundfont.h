#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "playback/midi/synth_port.h"

namespace kov::test {

// KOV_SOUNDFONT when set, else the smallest installed General MIDI font,
// which loads fastest and keeps the suite quick; "" when there is none.
inline std::string testSoundfont() {
  if (const char* env = std::getenv("KOV_SOUNDFONT"); env && *env) return env;
  std::string best;
  std::uintmax_t bestSize = 0;
  for (const auto& path : midi::debianSoundfonts()) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && (best.empty() || size < bestSize)) best = path, bestSize = size;
  }
  return best;
}

}  // namespace kov::test
