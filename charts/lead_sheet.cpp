#include "charts/lead_sheet.h"
#include "charts/chord_name.h"
#include "platform/catalogue.h"

namespace kov::charts {

void Warnings::push_back(Warning w) {
  if (w.more == 0 && said_[w.song] < kWarningsPerSong) {
    ++said_[w.song];
    list_.push_back(std::move(w));
    return;
  }
  const size_t more = w.more != 0 ? w.more : 1;
  // The place is checked, as a sort of the list may have moved the count.
  auto at = countAt_.find(w.song);
  if (at == countAt_.end() || at->second >= list_.size() || list_[at->second].more == 0 ||
      list_[at->second].song != w.song) {
    at = countAt_.end();
    for (size_t i = 0; i < list_.size(); ++i) {
      if (list_[i].more != 0 && list_[i].song == w.song)
        at = countAt_.insert_or_assign(w.song, i).first;
    }
  }
  if (at == countAt_.end()) {
    countAt_[w.song] = list_.size();
    list_.push_back({0, {}, w.song, more});
  } else {
    list_[at->second].more += more;
  }
}

namespace {

// The chord warnings fill at most three places.
std::string fillInAll(std::string_view pattern, const std::vector<std::string>& args) {
  switch (args.size()) {
    case 0:
      return platform::fillIn(pattern, {});
    case 1:
      return platform::fillIn(pattern, {args[0]});
    case 2:
      return platform::fillIn(pattern, {args[0], args[1]});
    default:
      return platform::fillIn(pattern, {args[0], args[1], args[2]});
  }
}

}  // namespace

Warning becameWarning(int bar, std::string pattern, std::vector<std::string> args, size_t at,
                      const harmony::ChordCell& cell, bool roman, int song) {
  Warning w;
  w.bar = bar;
  w.song = song;
  if (at < args.size()) args[at] = chordName(cell, ChordSpelling::Symbol, roman);
  w.text = fillInAll(pattern, args);
  w.became = Warning::Became{std::move(pattern), std::move(args), at, cell, roman};
  return w;
}

std::string describe(const Warning& warning, const ChordNamer& name) {
  if (warning.more != 0) {
    const std::string more =
        platform::fillIn(platform::translate("Charts", "ほかに%1件の注意は省きました"),
                         {std::to_string(warning.more)});
    return warning.song > 0 ? platform::fillIn(platform::translate("Charts", "%1曲目: "),
                                               {std::to_string(warning.song)}) +
                                  more
                            : more;
  }
  std::string text;
  if (warning.song > 0)
    text +=
        platform::fillIn(platform::translate("Charts", "%1曲目: "), {std::to_string(warning.song)});
  if (warning.bar > 0)
    text += platform::fillIn(platform::translate("Charts", "%1小節目: "),
                             {std::to_string(warning.bar)});
  if (name && warning.became && warning.became->at < warning.became->args.size()) {
    std::vector<std::string> args = warning.became->args;
    args[warning.became->at] = name(warning.became->cell, warning.became->roman);
    return text + fillInAll(warning.became->pattern, args);
  }
  return text + warning.text;
}

int TimeSignature::barTicks() const {
  const int beat = beatTicks();
  return beat == 0 || beats <= 0 ? 0 : beats * beat;
}

int TimeSignature::beatTicks() const {
  switch (beatType) {
    case 1:
      return 4 * kTicksPerQuarter;
    case 2:
      return 2 * kTicksPerQuarter;
    case 4:
      return kTicksPerQuarter;
    case 8:
      return kTicksPerQuarter / 2;
    case 16:
      return kTicksPerQuarter / 4;
    default:
      return 0;
  }
}

}  // namespace kov::charts
