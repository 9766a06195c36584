#include "charts/song_style.h"

#include <array>
#include <cctype>
#include <string>

#include "song/tempo_table.h"

namespace kov::charts {
namespace {

struct StyleEntry {
  std::string_view written;  // what a writer puts in the chart
  int slot;
  int count;
};

// The factory bank, slot by slot.
constexpr std::array<StyleEntry, 18> kFactory = {{
    {"No Backing", 0, 4},
    {"Whole Notes", 1, 4},
    {"Half Notes", 2, 4},
    {"Quarter Notes", 3, 4},
    {"Even 8ths", 4, 4},
    {"Funk", 5, 4},
    {"Off Beat", 6, 4},
    {"Rock", 7, 4},
    {"Ballad", 8, 4},
    {"Shuffle", 9, 12},
    {"Slow Rock", 10, 12},
    {"Medium Swing", 11, 4},
    {"Waltz", 12, 3},
    {"6/8", 13, 6},
    {"Bossa Nova", 14, 4},
    {"Samba", 15, 2},
    {"Reggae", 16, 4},
    {"Anticipated 8ths", 17, 4},
}};

// Words found in the style names of charts, most specific first ("Jazz
// Waltz" is a waltz, "Slow Rock" is not rock).
struct Keyword {
  std::string_view word;
  int slot;
};
constexpr std::array<Keyword, 31> kKeywords = {{
    {"no backing", 0}, {"whole note", 1}, {"half note", 2}, {"quarter note", 3}, {"anticipat", 17},
    {"slow rock", 10}, {"waltz", 12},     {"6/8", 13},      {"12/8", 10},        {"shuffle", 9},
    {"blues", 9},      {"bossa", 14},     {"samba", 15},    {"reggae", 16},      {"ska", 16},
    {"ballad", 8},     {"off beat", 6},   {"funk", 5},      {"16th", 5},         {"16 beat", 5},
    {"swing", 11},     {"jazz", 11},      {"bebop", 11},    {"be-bop", 11},      {"latin", 14},
    {"bolero", 8},     {"rock", 7},       {"pop", 4},       {"even 8", 4},       {"8th", 4},
    {"8 beat", 4},
}};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

int factoryCount(int slot) {
  for (const auto& entry : kFactory) {
    if (entry.slot == slot) return entry.count;
  }
  return 4;
}

int patternForStyle(std::string_view style) {
  const std::string text = lower(style);
  if (text.starts_with("pattern ")) {
    int number = 0;
    size_t i = 8;
    for (; i < text.size() && i < 11 && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      number = number * 10 + (text[i] - '0');
    }
    if (i == text.size() && number >= 1 && number <= 40) return number - 1;
  }
  for (const auto& entry : kFactory) {
    if (text == lower(entry.written)) return entry.slot;
  }
  for (const auto& keyword : kKeywords) {
    if (text.find(keyword.word) != std::string::npos) return keyword.slot;
  }
  return -1;
}

std::string styleForPattern(int slot) {
  for (const auto& entry : kFactory) {
    if (entry.slot == slot) return std::string(entry.written);
  }
  return "Pattern " + std::to_string(slot + 1);
}

int defaultPatternFor(const TimeSignature& meter) {
  if (meter.beatType == 4 && meter.beats == 3) return factory::kWaltz;
  if (meter.beatType == 8 && meter.beats == 6) return factory::kSixEight;
  if (meter.beatType == 8 && meter.beats == 12) return factory::kSlowRock;
  return factory::kEven8ths;
}

bool countFitsMeter(int count, const TimeSignature& meter) {
  if (meter.beatType == 4 && meter.beats == 3) return count == 3;
  if (meter.beatType == 8 && meter.beats == 6) return count == 6;
  if (meter.beatType == 8 && meter.beats == 12) return count == 12;
  return count != 3 && count != 6;
}

double rowTempoForQuarters(double quarterTempo, double barQuarters, int patternCount) {
  // A chart bar of 48 ticks lasts 48 K / T ms; the source bar barQuarters
  // quarters of 60000 / Q ms.
  return 48.0 * song::tickPeriodConstant(patternCount) * quarterTempo / (barQuarters * 60000.0);
}

double quartersForRowTempo(double rowTempo, double barQuarters, int patternCount) {
  return rowTempo * barQuarters * 60000.0 / (48.0 * song::tickPeriodConstant(patternCount));
}

}  // namespace kov::charts
