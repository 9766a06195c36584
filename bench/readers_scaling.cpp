// The chart readers on the inputs that cost them most for their size, at 1,
// 4 and 16 MiB (a quarter of that for the formats read up to 4 MiB): the time of reading and
// fitting each, its growth from one size to the next (a linear reader grows about fourfold) and the
// peak memory of the process. Run from the build folder:
//   bench/readers_scaling [CASE]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "charts/chart_import.h"

namespace {

// `unit` repeated between `head` and `tail` up to about `bytes`.
std::string repeated(const std::string& head, const std::string& unit, const std::string& tail,
                     size_t bytes) {
  std::string out = head;
  const size_t room = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
  out.reserve(bytes);
  while (out.size() + unit.size() <= head.size() + room) out += unit;
  out += tail;
  return out;
}

// Numbered units: each one different, as ids must be.
std::string numbered(const std::string& head, const std::string& before, const std::string& after,
                     const std::string& tail, size_t bytes) {
  std::string out = head;
  out.reserve(bytes);
  for (size_t n = 0; out.size() + before.size() + after.size() + 8 + tail.size() < bytes; ++n) {
    out += before;
    out += std::to_string(n);
    out += after;
  }
  out += tail;
  return out;
}

const std::string kHarmony =
    "<harmony><root><root-step>C</root-step></root><kind>major</kind></harmony>";

struct Case {
  const char* name;
  const char* path;  // its extension, for the readers that go by it
  std::function<std::string(size_t)> make;
};

const Case kCases[] = {
    {"musicxml: a D.C. in every bar", "s.musicxml",
     [](size_t n) {
       return repeated(
           "<score-partwise><part-list><score-part id=\"P\"/></part-list><part id=\"P\">",
           "<measure>" + kHarmony + "<sound dacapo=\"yes\"/></measure>", "</part></score-partwise>",
           n);
     }},
    {"musicxml: a part of its own for every bar", "s.musicxml",
     [](size_t n) {
       return numbered("<score-partwise><part-list/>", "<part id=\"P",
                       "\"><measure>" + kHarmony + "</measure></part>", "</score-partwise>", n);
     }},
    {"musicxml: timewise, a part of its own in every measure", "s.musicxml",
     [](size_t n) {
       return numbered("<score-timewise><part-list/>", "<measure><part id=\"P",
                       "\">" + kHarmony + "</part></measure>", "</score-timewise>", n);
     }},
    {"chordpro: one line of [C]", "s.cho",
     [](size_t n) { return repeated("{title: Long line}\n", "[C]", "\n", n); }},
    {"chordpro: [ with no ] after it", "s.cho",
     [](size_t n) { return repeated("{title: Open}\n[C]", "[", "]\n", n); }},
    {"chordpro: grid bars", "s.cho",
     [](size_t n) { return repeated("{title: Grid}\n{start_of_grid}\n", "| C . . . ", "|\n", n); }},
    {"ireal: irealbook:// links", "s.html",
     [](size_t n) { return repeated("", "irealbook://T=C=Swing=C=n=[C   |F   ]\n", "", n); }},
    {"ireal: irealb:// links", "s.html",
     [](size_t n) {
       return repeated("", "irealb://T%3DC%3D%3DSwing%3DC%3D%3D1r34LbKcu7%5BC%20%20%20Z%3D\n", "",
                       n);
     }},
    {"ireal: a link and spaces", "s.html",
     [](size_t n) { return repeated("irealbook://T=C=Swing=C=n=[C   ", " ", "]", n); }},
    {"ireal: a link of bad tokens", "s.html",
     [](size_t n) { return repeated("irealbook://T=C=Swing=C=n=[C ", "Xq ", "]", n); }},
    {"plain text: bars", "s.txt",
     [](size_t n) { return repeated("Title: Bars\n", "| C F G7 C ", "|\n", n); }},
    {"plain text: bad tokens", "s.txt",
     [](size_t n) { return repeated("Title: Bad\n| C |\n", "Xq ", "\n", n); }},
    {"plain text: a bar of bad tokens", "s.txt",
     [](size_t n) { return repeated("Title: Bad\n| C ", "Xq ", "|\n", n); }},
    {"plain text: one long line", "s.txt",
     [](size_t n) { return repeated("Title: Line\n", "C ", "\n", n); }},
};

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  std::printf("%-56s %9s %10s %7s %8s %9s\n", "input", "MiB", "seconds", "growth", "songs",
              "warnings");
  for (const Case& c : kCases) {
    if (only != nullptr && std::strstr(c.name, only) == nullptr) continue;
    double previous = 0;
    // 1, 4 and 16 MiB, or up to the smaller limit of a format that has one.
    const size_t limit = kov::charts::chartFormat(*kov::charts::formatForPath(c.path)).maxBytes;
    for (const size_t part : {16, 4, 1}) {
      // Just within the limit at the largest size.
      const size_t bytes = limit / part - 64;
      const std::string input = c.make(bytes);
      const auto start = std::chrono::steady_clock::now();
      const kov::charts::ImportResult imported = kov::charts::importChart(c.path, input);
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      char growth[16] = "";
      if (previous > 0) std::snprintf(growth, sizeof growth, "x%.1f", took / previous);
      std::printf("%-56s %9.2f %10.3f %7s %8zu %9zu%s%s\n", c.name,
                  static_cast<double>(input.size()) / (1 << 20), took, growth,
                  imported.songs.size(), imported.warnings.size(),
                  imported.ok() ? "" : "  refused: ",
                  imported.ok() ? "" : imported.error.substr(0, 60).c_str());
      std::fflush(stdout);
      previous = took;
    }
  }
  std::printf("peak memory %ld KiB\n", peakKilobytes());
  return 0;
}
