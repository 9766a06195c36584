#include "playback/midi/program_levels.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace kov::midi {

ProgramLevels levelsFromPeaks(const std::array<double, kListedPrograms>& peaks) {
  const double reference = std::pow(10.0, kReferencePeakDbfs / 20);
  std::array<double, kListedPrograms> wanted{};  // linear gain each program needs
  double most = 1;
  for (size_t p = 0; p < peaks.size(); ++p) {
    wanted[p] = peaks[p] > 0 ? reference / peaks[p] : 0;
    most = std::max(most, wanted[p]);
  }
  ProgramLevels levels;
  levels.gain = most;
  for (size_t p = 0; p < peaks.size(); ++p) {
    const double volume = wanted[p] > 0 ? 127 * std::sqrt(wanted[p] / most) : 100;
    levels.volume[p] = static_cast<uint8_t>(std::clamp(std::lround(volume), 1L, 127L));
  }
  levels.otherVolume =
      static_cast<uint8_t>(std::clamp(std::lround(100 / std::sqrt(most)), 1L, 127L));
  return levels;
}

std::optional<SoundfontKey> soundfontKey(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return SoundfontKey{path, static_cast<uint64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

namespace {

struct Entry {
  SoundfontKey key;
  ProgramLevels levels;
};

std::optional<Entry> readLine(const std::string& line) {
  std::istringstream in(line);
  in.imbue(std::locale::classic());
  Entry e;
  in >> e.key.size >> e.key.modifiedNs >> e.levels.gain;
  for (uint8_t& v : e.levels.volume) {
    int n = 0;
    in >> n;
    if (n < 1 || n > 127) return std::nullopt;
    v = static_cast<uint8_t>(n);
  }
  int click = 0;
  in >> click;
  if (!in || click < 1 || click > 127 || !(e.levels.gain > 0)) return std::nullopt;
  e.levels.otherVolume = static_cast<uint8_t>(click);
  // The path is the rest of the line after one blank; it may hold blanks.
  if (in.get() != ' ') return std::nullopt;
  std::getline(in, e.key.path);
  if (e.key.path.empty()) return std::nullopt;
  return e;
}

std::string formatLine(const Entry& e) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << e.key.size << ' ' << e.key.modifiedNs << ' ' << e.levels.gain;
  for (uint8_t v : e.levels.volume) out << ' ' << static_cast<int>(v);
  out << ' ' << static_cast<int>(e.levels.otherVolume) << ' ' << e.key.path << '\n';
  return out.str();
}

template <typename Each>
void eachLine(std::string_view cache, Each each) {
  while (!cache.empty()) {
    const size_t end = cache.find('\n');
    each(std::string(cache.substr(0, end)));
    if (end == std::string_view::npos) break;
    cache.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<ProgramLevels> findLevels(std::string_view cache, const SoundfontKey& key) {
  std::optional<ProgramLevels> found;
  eachLine(cache, [&](const std::string& line) {
    if (const auto e = readLine(line); e && e->key == key) found = e->levels;
  });
  return found;
}

std::string withLevels(std::string_view cache, const SoundfontKey& key,
                       const ProgramLevels& levels) {
  std::string out;
  eachLine(cache, [&](const std::string& line) {
    const auto e = readLine(line);
    if (e && e->key.path != key.path) out += formatLine(*e);
  });
  return out + formatLine({key, levels});
}

std::string levelCachePath() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/kov/soundfont-levels";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::string(home) + "/.cache/kov/soundfont-levels";
  }
  return {};
}

}  // namespace kov::midi
