#include "charts/ireal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "charts/bar_cells.h"
#include "charts/chord_name.h"
#include "charts/text_util.h"
#include "harmony/note_names.h"
#include "platform/catalogue.h"

namespace kov::charts {
namespace {

constexpr std::string_view kMusicPrefix = "1r34LbKcu7";
constexpr std::string_view kScrambledScheme = "irealb://";
constexpr std::string_view kBookScheme = "irealbook://";
// Written bars of one song beyond which the rest of its music is left out.
constexpr size_t kMaxSongBars = 2048;

// A link as found in the bytes: its scheme and its still encoded body.
struct Link {
  bool scrambled = false;
  bool inHref = false;  // the value of an href attribute
  std::string body;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The quote that opens the attribute value a link starts, when the link is
// the value of an href attribute (href="...", HREF = '...'); 0 otherwise.
char hrefQuote(std::string_view bytes, size_t at) {
  if (at == 0) return 0;
  const char quote = bytes[at - 1];
  if (quote != '"' && quote != '\'') return 0;
  size_t i = at - 1;
  while (i > 0 && isSpace(bytes[i - 1])) --i;
  if (i == 0 || bytes[i - 1] != '=') return 0;
  --i;
  while (i > 0 && isSpace(bytes[i - 1])) --i;
  if (i < 4 || lowerAscii(bytes.substr(i - 4, 4)) != "href") return 0;
  return quote;
}

// Where a link that is not an attribute value ends: at the line end, at a
// double quote, or at the markup that follows it on a page ("</a>", "<br>").
// A "<" that opens a comment of the music ("<D.C. al Coda>") and an
// apostrophe ("Moanin'") belong to the link.
size_t textLinkEnd(std::string_view bytes, size_t start, size_t limit) {
  for (size_t i = start; i < limit; ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r' || c == '"') return i;
    if (c == '<' && i + 1 < limit &&
        (bytes[i + 1] == '/' || lowerAscii(bytes.substr(i + 1, 3)) == "br>" ||
         lowerAscii(bytes.substr(i + 1, 3)) == "br/" ||
         lowerAscii(bytes.substr(i + 1, 3)) == "br ")) {
      return i;
    }
  }
  return limit;
}

// The links in a file: every irealb:// or irealbook:// up to the end of the
// attribute value it is (its closing quote: any other character a browser
// takes, an apostrophe or an angle bracket, is part of it) or, in text, up
// to the end of its line or the next link. HTML character references are
// resolved. One pass over the bytes: each scheme is found once, and each
// link's end is looked for only up to the next scheme.
std::vector<Link> findLinks(std::string_view bytes) {
  struct Start {
    size_t at;
    bool scrambled;
  };
  std::vector<Start> starts;
  for (size_t pos = bytes.find("ireal"); pos != std::string_view::npos;
       pos = bytes.find("ireal", pos + 1)) {
    const std::string_view rest = bytes.substr(pos);
    if (rest.starts_with(kScrambledScheme)) {
      starts.push_back({pos, true});
    } else if (rest.starts_with(kBookScheme)) {
      starts.push_back({pos, false});
    }
  }
  std::vector<Link> links;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t at = starts[k].at;
    const bool scrambled = starts[k].scrambled;
    const size_t start = at + (scrambled ? kScrambledScheme.size() : kBookScheme.size());
    const size_t limit = k + 1 < starts.size() ? starts[k + 1].at : bytes.size();
    const char quote = hrefQuote(bytes, at);
    size_t end = limit;
    if (quote != 0) {
      const size_t close = bytes.substr(start, limit - start).find(quote);
      if (close != std::string_view::npos) end = start + close;
    } else {
      end = textLinkEnd(bytes, start, limit);
      while (end > start && isSpace(bytes[end - 1])) --end;
    }
    links.push_back(
        {scrambled, quote != 0, decodeHtmlReferences(bytes.substr(start, end - start))});
  }
  // A page's links are its href values: a title in its text that happens to
  // read like a link is not one.
  if (std::any_of(links.begin(), links.end(), [](const Link& l) { return l.inHref; })) {
    std::erase_if(links, [](const Link& l) { return !l.inHref; });
  }
  return links;
}

// The first song's title of a link, for a message about a link that could
// not be read: up to the first "=", as far as it decodes.
std::string linkTitle(std::string_view body) {
  std::string text;
  for (size_t i = 0; i < body.size() && text.size() < 80; ++i) {
    if (body[i] == '=') break;
    if (body[i] == '%' && i + 2 < body.size()) {
      std::string one;
      size_t bad = 0;
      if (percentDecode(body.substr(i, 3), one, bad)) {
        if (one == "=") break;
        text += one;
        i += 2;
        continue;
      }
    }
    text += body[i];
  }
  return text;
}

std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t eq = text.find('=', start);
    if (eq == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, eq - start));
    start = eq + 1;
  }
}

// "Eb", "A-", "F#-": the tonic and whether the key is minor.
std::optional<std::pair<int, bool>> parseKey(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool minor = false;
  if (text.back() == '-') {
    minor = true;
    text.remove_suffix(1);
  } else if (text.size() > 1 && text.back() == 'm') {
    minor = true;
    text.remove_suffix(1);
  }
  auto parsed = parseChordName(text);
  if (!parsed || parsed->roman || parsed->cell.third != 0 || parsed->cell.seventh != 0 ||
      parsed->cell.bass != 0) {
    return std::nullopt;
  }
  return std::make_pair(parsed->cell.root - 1, minor);
}

bool isChordChar(char c, char previous) {
  if (c >= '0' && c <= '9') return true;
  if (c >= 'A' && c <= 'G') return previous == '/';
  static constexpr std::string_view kQuality = "^-+#bhosualtd/";
  return kQuality.find(c) != std::string_view::npos;
}

// Reads the music of one song into bars.
class MusicParser {
 public:
  MusicParser(LeadSheet& sheet, Warnings& warnings, int songNumber)
      : sheet_(sheet), warnings_(warnings), song_(songNumber) {}

  void parse(std::string_view music) {
    size_t i = 0;
    while (i < music.size() && !full()) {
      const char c = music[i];
      switch (c) {
        case '|':
        case '[':
        case '{':
        case ']':
        case '}':
        case 'Z':
          barline(c);
          ++i;
          break;
        case ' ':
          if (open_ || hasContent()) addBarCell(cells_, std::nullopt, surplus_);
          ++i;
          break;
        case '*':
          if (i + 1 < music.size()) section(music[i + 1]);
          i += 2;
          break;
        case 'T':
          i = timeSignature(music, i);
          break;
        case 'N':
          if (i + 1 < music.size() && music[i + 1] >= '1' && music[i + 1] <= '9') {
            ending_ = music[i + 1] - '0';
            i += 2;
          } else {
            ++i;
          }
          break;
        case 'S':
          current_.segno = true;
          ++i;
          break;
        case 'Q':
          // The sign stands in the bar being read, which it closes: the first
          // one is played before the jump to the coda, the second starts it.
          codaMarks_.push_back(sheet_.bars.size());
          ++i;
          break;
        case 'U':
          current_.stop = true;
          open_ = true;
          ++i;
          break;
        case 'f':
          lost_.fermatas.push_back(barNumber());
          ++i;
          break;
        case 'W':
          i = invisibleRoot(music, i);
          break;
        case '<': {
          const size_t close = music.find('>', i + 1);
          const size_t end = close == std::string_view::npos ? music.size() : close;
          comment(music.substr(i + 1, std::min<size_t>(end - i - 1, 256)));
          i = end + 1;
          break;
        }
        case '(': {
          // An alternate chord, shown small above the cell: not played.
          const size_t close = music.find(')', i + 1);
          i = close == std::string_view::npos ? music.size() : close + 1;
          lost_.alternates.push_back(barNumber());
          break;
        }
        case 'x':
          repeatBars_ = 1;
          open_ = true;
          ++i;
          break;
        case 'r':
          repeatBars_ = 2;
          open_ = true;
          ++i;
          break;
        case 'n':
          if (!noChordSaid_) {
            warn(platform::translate("Charts", "N.C.はマスに入りません: 前のコードを伸ばします"));
            noChordSaid_ = true;
          }
          addBarCell(cells_, std::nullopt, surplus_);
          ++i;
          break;
        case 'p':
          addBarCell(cells_, std::nullopt, surplus_);
          ++i;
          break;
        default:
          if (c >= 'A' && c <= 'G') {
            i = chord(music, i);
          } else {
            ++i;  // Y (spacing), s and l (chord size: both are played), ","
          }
          break;
      }
    }
    if (full()) {
      warnings_.push_back(
          {0,
           platform::fillIn(platform::translate("Charts", "%1小節を超えています: 残りは除きました"),
                            {std::to_string(kMaxSongBars)}),
           song_});
    } else {
      closeBar();
    }
    resolveCodas();
    sayLosses();
  }

 private:
  bool full() const { return sheet_.bars.size() >= kMaxSongBars; }
  bool hasContent() const {
    return !cells_.empty() || repeatBars_ != 0 || !current_.section.empty();
  }
  int barNumber() const { return static_cast<int>(sheet_.bars.size()) + 1; }
  void warn(std::string text) { warnings_.push_back({barNumber(), std::move(text), song_}); }

  void barline(char c) {
    if (c == '[' || c == '{') {
      if (!cells_.empty() || repeatBars_ != 0) closeBar();
      if (c == '{') current_.repeatStart = true;
      open_ = true;
      return;
    }
    closeBar();
    if (c == '}') {
      if (!sheet_.bars.empty()) sheet_.bars.back().repeatEnd = repeatTimes_ > 0 ? repeatTimes_ : 2;
      repeatTimes_ = 0;
      ending_ = 0;
    }
    if (c == ']' || c == 'Z') ending_ = 0;
    open_ = c == '|';
  }

  // Ends the bar being read; false when it held nothing.
  bool closeBar() {
    const bool content = !cells_.empty() || repeatBars_ != 0;
    if (!content) {
      // Marks with no bar after them stay for the next bar.
      return false;
    }
    Bar bar = current_;
    if (pendingTime_) {
      bar.time = pendingTime_;
      meter_ = *pendingTime_;
      pendingTime_.reset();
    }
    // "r" repeats the two bars before it: this bar and the next one.
    bar.chords = closingBarChords(sheet_.bars, cells_, repeatBars_, secondOfTwo_, meter_, song_,
                                  warnings_, surplus_);
    if (ending_ != 0) bar.endings = {ending_};
    sheet_.bars.push_back(std::move(bar));
    current_ = Bar{};
    cells_.clear();
    surplus_ = 0;
    repeatBars_ = 0;
    noChordSaid_ = false;
    return true;
  }

  void section(char mark) {
    if (!cells_.empty()) closeBar();
    switch (mark) {
      case 'i':
        current_.section = "Intro";
        current_.sectionKind = SectionKind::Intro;
        break;
      case 'V':
        current_.section = "Verse";
        break;
      default:
        current_.section = std::string(1, mark);
        break;
    }
    if (ending_ != 0 && !current_.section.empty()) ending_ = 0;
  }

  size_t timeSignature(std::string_view music, size_t i) {
    if (i + 2 >= music.size() || !std::isdigit(static_cast<unsigned char>(music[i + 1])) ||
        !std::isdigit(static_cast<unsigned char>(music[i + 2]))) {
      return i + 1;
    }
    const int a = music[i + 1] - '0', b = music[i + 2] - '0';
    TimeSignature t = a == 1 && b == 2 ? TimeSignature{12, 8} : TimeSignature{a, b};
    if (!cells_.empty()) closeBar();
    pendingTime_ = t;
    if (sheet_.bars.empty()) sheet_.time = t;
    return i + 3;
  }

  void comment(std::string_view text) {
    // "<*72Solos>": the digits after "*" only raise the text on the page.
    if (text.starts_with("*")) {
      size_t digits = 1;
      while (digits < text.size() && digits < 3 &&
             std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
      }
      text.remove_prefix(digits);
    }
    const std::string lowered = lowerAscii(trim(text));
    const bool dc = lowered.find("d.c.") != std::string::npos;
    const bool ds = lowered.find("d.s.") != std::string::npos;
    if (dc || ds) {
      current_.jump = ds ? Jump::DalSegno : Jump::DaCapo;
      const int ending = namedEndingOf(lowered);
      current_.jumpTarget = ending != 0                                 ? JumpTarget::Ending
                            : lowered.find("coda") != std::string::npos ? JumpTarget::Coda
                            : lowered.find("fine") != std::string::npos ? JumpTarget::Fine
                                                                        : JumpTarget::End;
      current_.jumpEnding = ending;
      open_ = true;
      return;
    }
    if (lowered == "fine") {
      current_.fine = true;
      open_ = true;
      return;
    }
    if (lowered == "ending" || lowered == "outro") {
      current_.section = "Ending";
      current_.sectionKind = SectionKind::Ending;
      return;
    }
    if (auto n = leadingNumber(lowered); n && lowered.size() >= 2 && lowered.back() == 'x') {
      repeatTimes_ = std::clamp(*n, 2, 16);
      return;
    }
    if (lowered.starts_with("tempo ")) {
      if (auto n = leadingNumber(std::string_view(lowered).substr(6)); n && *n > 0) {
        sheet_.tempo = std::min(*n, 999);
        return;
      }
    }
    if (!lowered.empty()) lost_.comments.push_back({barNumber(), std::string(trim(text))});
  }

  // What the chart shows and a performance does not play, said once a song.
  void sayLosses() {
    auto say = [&](const std::vector<int>& bars, const char* what) {
      if (bars.empty()) return;
      warnings_.push_back({bars.front(),
                           platform::fillIn(platform::translate("Charts", what), {barList(bars)}),
                           song_});
    };
    say(lost_.alternates,
        KOV_TR_NOOP("Charts", "代替コード(括弧の小さなコード)は演奏しません: %1小節目"));
    say(lost_.fermatas, KOV_TR_NOOP("Charts", "フェルマータは演奏しません: %1小節目"));
    if (!lost_.comments.empty()) {
      std::string list;
      for (size_t k = 0; k < lost_.comments.size(); ++k) {
        if (k == 8) {
          list += ", …";
          break;
        }
        if (k > 0) list += ", ";
        const std::string& c = lost_.comments[k].second;
        list += platform::fillIn(platform::translate("Charts", "\"%1\"(%2小節目)"),
                                 {excerpt(c), std::to_string(lost_.comments[k].first)});
      }
      warnings_.push_back(
          {lost_.comments.front().first,
           platform::fillIn(platform::translate("Charts", "テキストは演奏しません: %1"), {list}),
           song_});
    }
  }

  size_t chordEnd(std::string_view music, size_t i) const {
    size_t end = i + 1;
    while (end < music.size() && isChordChar(music[end], music[end - 1]) && end - i < 64) ++end;
    return end;
  }

  void addChord(std::string_view text, std::optional<ParsedChord> parsed) {
    if (!parsed) {
      warn(platform::fillIn(
          platform::translate("Charts", "\"%1\"はコード名ではありません: マスを空けます"), {text}));
      addBarCell(cells_, std::nullopt, surplus_);
    } else {
      if (!parsed->approximation.empty()) {
        warnings_.push_back(becameWarning(
            barNumber(), platform::translate("Charts", "%1は%2にしました(%3)"),
            {std::string(text), {}, parsed->approximation}, 1, parsed->cell, false, song_));
      }
      addBarCell(cells_, Chord{parsed->cell, 0, std::string(text), false}, surplus_);
    }
    open_ = true;
  }

  size_t chord(std::string_view music, size_t i) {
    size_t end = chordEnd(music, i);
    // "C*-^*": the quality written as text between asterisks, which is
    // read as a quality when it is one; a bass may follow it.
    if (end < music.size() && music[end] == '*') {
      const size_t close = music.find('*', end + 1);
      if (close != std::string_view::npos && close - end <= 33 &&
          music.substr(end + 1, close - end - 1).find_first_of("|[]{}Z") ==
              std::string_view::npos) {
        const std::string_view head = music.substr(i, end - i);
        const std::string_view quality = trim(music.substr(end + 1, close - end - 1));
        size_t after = close + 1;
        std::string_view bass;
        if (after < music.size() && music[after] == '/') {
          const size_t bassEnd = chordEnd(music, after);
          bass = music.substr(after, bassEnd - after);
          after = bassEnd;
        }
        const std::string whole = std::string(head) + std::string(quality) + std::string(bass);
        auto parsed = parseChordName(whole);
        if (!parsed) {
          // The text is no quality: the chord is played on its root and bass.
          parsed = parseChordName(std::string(head) + std::string(bass));
          if (parsed) {
            warn(platform::fillIn(
                platform::translate("Charts", "%1のテキスト\"%2\"は読めません: %3として演奏します"),
                {whole, quality, chordName(parsed->cell, ChordSpelling::Symbol)}));
            addBarCell(cells_, Chord{parsed->cell, 0, whole, false}, surplus_);
            open_ = true;
            return after;
          }
        }
        addChord(whole, parsed);
        return after;
      }
    }
    addChord(music.substr(i, end - i), parseChordName(music.substr(i, end - i)));
    return end;
  }

  // The chord last written before this point of the song.
  std::optional<Chord> lastChord() const {
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
      if (*it) return **it;
    }
    for (auto it = sheet_.bars.rbegin(); it != sheet_.bars.rend(); ++it) {
      if (!it->chords.empty()) return it->chords.back();
    }
    return std::nullopt;
  }

  // "W/G": the invisible root, the chord before over another bass.
  size_t invisibleRoot(std::string_view music, size_t i) {
    const size_t end = chordEnd(music, i);
    const std::string_view text = music.substr(i, end - i);
    std::optional<Chord> before = lastChord();
    if (!before) {
      warn(platform::fillIn(
          platform::translate("Charts", "\"%1\"の前にコードがありません: マスを空けます"), {text}));
      addBarCell(cells_, std::nullopt, surplus_);
      open_ = true;
      return end;
    }
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) {
      const auto bass = parseChordName(text.substr(slash + 1));
      if (!bass || bass->roman || bass->cell.third != 0 || bass->cell.seventh != 0 ||
          bass->cell.ninth != 0 || bass->cell.bass != 0) {
        addChord(text, std::nullopt);
        return end;
      }
      before->cell.bass = bass->cell.root;
    }
    const std::string name = chordName(before->cell, ChordSpelling::Symbol);
    addBarCell(cells_, Chord{before->cell, 0, name, before->roman}, surplus_);
    open_ = true;
    return end;
  }

  // Two coda signs: the first is where the jump is taken (after that bar is
  // played), the second starts the coda. A single sign starts the coda.
  void resolveCodas() {
    auto markCoda = [&](size_t bar) {
      if (bar >= sheet_.bars.size()) return;
      Bar& b = sheet_.bars[bar];
      b.coda = true;
      b.sectionKind = SectionKind::Ending;
      if (b.section.empty()) b.section = "Coda";
    };
    if (codaMarks_.size() >= 2) {
      if (codaMarks_[0] < sheet_.bars.size()) sheet_.bars[codaMarks_[0]].toCoda = true;
      markCoda(codaMarks_[1]);
    } else if (codaMarks_.size() == 1) {
      markCoda(codaMarks_[0]);
    }
  }

  LeadSheet& sheet_;
  Warnings& warnings_;
  int song_;
  Bar current_;
  std::vector<std::optional<Chord>> cells_;
  int surplus_ = 0;  // chords of the bar past those kept
  bool open_ = true;
  TimeSignature meter_;
  std::optional<TimeSignature> pendingTime_;
  int ending_ = 0;
  int repeatTimes_ = 0;
  int repeatBars_ = 0;
  std::optional<std::vector<Chord>> secondOfTwo_;
  std::vector<size_t> codaMarks_;
  bool noChordSaid_ = false;
  struct Lost {
    std::vector<int> alternates, fermatas;
    std::vector<std::pair<int, std::string>> comments;  // bar and text
  } lost_;
};

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find(from, pos);
    if (at == std::string::npos) break;
    out.append(text, pos, at - pos);
    out.append(to);
    pos = at + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

LeadSheet readSong(std::string_view title, std::string_view composer, std::string_view style,
                   std::string_view key, std::string music, bool scrambled, std::string_view tempo,
                   int songNumber, Warnings& warnings) {
  LeadSheet sheet;
  sheet.title = std::string(title);
  sheet.composer = std::string(composer);
  sheet.style = std::string(style);
  if (auto k = parseKey(key)) {
    sheet.key = k->first;
    sheet.minorKey = k->second;
  } else if (!key.empty()) {
    warnings.push_back(
        {0,
         platform::fillIn(platform::translate("Charts", "キー\"%1\"は読めません: Cを使います"),
                          {excerpt(key)}),
         songNumber});
  }
  if (auto bpm = leadingNumber(tempo); bpm && *bpm > 0) sheet.tempo = std::min(*bpm, 999);
  if (scrambled) {
    music = unscrambleIRealMusic(std::string_view(music).substr(kMusicPrefix.size()));
    music = replaceAll(std::move(music), "XyQ", "   ");
    music = replaceAll(std::move(music), "LZ", " |");
    music = replaceAll(std::move(music), "Kcl", "| x");
  }
  MusicParser(sheet, warnings, songNumber).parse(music);
  return sheet;
}

void readScrambled(std::string_view body, ReadResult& result, const SongSink& take) {
  const auto fields = splitFields(body);
  std::vector<size_t> music;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].starts_with(kMusicPrefix)) music.push_back(i);
  }
  if (music.empty()) {
    result.error =
        platform::translate("Charts", "irealb://のリンクに曲がありません(musicの欄がありません)");
    return;
  }
  if (music.size() > kMaxPlaylistSongs) {
    result.warnings.push_back(
        {0, platform::fillIn(
                platform::translate("Charts", "プレイリストに%1曲あります: 最初の%2曲を読みます"),
                {std::to_string(music.size()), std::to_string(kMaxPlaylistSongs)})});
    music.resize(kMaxPlaylistSongs);
  }
  size_t floor = 0;
  const bool many = music.size() > 1;
  for (size_t s = 0; s < music.size(); ++s) {
    const size_t m = music[s];
    // title=composer=(unused)=style=key=(transpose)=music=comp style=tempo=repeats
    const size_t start = m >= floor + 6 ? m - 6 : floor;
    auto field = [&](size_t offset) -> std::string_view {
      const size_t i = start + offset;
      return i < m ? fields[i] : std::string_view();
    };
    auto after = [&](size_t offset) -> std::string_view {
      const size_t i = m + offset;
      return i < fields.size() && (s + 1 >= music.size() || i < music[s + 1] - 6)
                 ? fields[i]
                 : std::string_view();
    };
    take(readSong(field(0), field(1), field(3), field(4), std::string(fields[m]), true, after(2),
                  many ? static_cast<int>(s) + 1 : 0, result.warnings));
    floor = m + 4;
  }
  // The playlist's name is what follows the last song's fields.
  for (size_t i = music.back() + 4; i < fields.size(); ++i) {
    if (!fields[i].empty()) result.playlistName = std::string(fields[i]);
  }
}

void readBook(std::string_view body, ReadResult& result, const SongSink& take) {
  const auto fields = splitFields(body);
  if (fields.size() < 6) {
    result.error =
        platform::translate("Charts", "irealbook://のリンクに曲がありません(欄が6つに足りません)");
    return;
  }
  size_t count = fields.size() / 6;
  if (count > kMaxPlaylistSongs) {
    result.warnings.push_back(
        {0, platform::fillIn(
                platform::translate("Charts", "プレイリストに%1曲あります: 最初の%2曲を読みます"),
                {std::to_string(count), std::to_string(kMaxPlaylistSongs)})});
    count = kMaxPlaylistSongs;
  }
  for (size_t s = 0; s < count; ++s) {
    const auto* f = &fields[s * 6];
    std::string music(f[5]);
    // A tempo of ours rides in a comment; irealbook:// has no field for it.
    take(readSong(f[0], f[1], f[2], f[3], std::move(music), false, {},
                  count > 1 ? static_cast<int>(s) + 1 : 0, result.warnings));
  }
  if (fields.size() % 6 != 0) result.playlistName = std::string(fields.back());
}

}  // namespace

bool looksLikeIReal(std::string_view bytes) {
  return bytes.find(kScrambledScheme) != std::string_view::npos ||
         bytes.find(kBookScheme) != std::string_view::npos;
}

std::string unscrambleIRealMusic(std::string_view music) {
  std::string out;
  out.reserve(music.size());
  while (music.size() > 50) {
    std::string block(music.substr(0, 50));
    music.remove_prefix(50);
    // A last block of fewer than two characters' remainder is left as it is.
    if (music.size() >= 2) {
      for (int i = 0; i < 5; ++i)
        std::swap(block[static_cast<size_t>(i)], block[49 - static_cast<size_t>(i)]);
      for (int i = 10; i < 24; ++i)
        std::swap(block[static_cast<size_t>(i)], block[49 - static_cast<size_t>(i)]);
    }
    out += block;
  }
  out.append(music);
  return out;
}

ReadResult readIReal(std::string_view bytes, const SongSink& sink) {
  ReadResult result;
  size_t songs = 0;  // read so far, in the whole file
  const auto links = findLinks(bytes);
  if (links.empty()) {
    result.error =
        platform::translate("Charts", "irealb://またはirealbook://のリンクが見つかりません");
    return result;
  }
  // A link that cannot be read costs only its own songs; each is named.
  std::string firstError;
  for (size_t k = 0; k < links.size(); ++k) {
    if (result.songs.size() >= kMaxPlaylistSongs) {
      // The rest would be read only to be left out.
      result.warnings.push_back(
          {0, platform::fillIn(
                  platform::translate("Charts", "%1曲を読みました: 残りの%2個のリンクは除きました"),
                  {std::to_string(result.songs.size()), std::to_string(links.size() - k)})});
      break;
    }
    const Link& link = links[k];
    std::string body;
    size_t bad = 0;
    ReadResult one;
    // Songs past the playlist's limit are left out; those before go to the
    // sink, or are kept.
    const SongSink take = [&](LeadSheet&& song) {
      if (songs >= kMaxPlaylistSongs) return;
      ++songs;
      if (sink) {
        sink(std::move(song));
      } else {
        result.songs.push_back(std::move(song));
      }
    };
    const size_t base = songs;
    if (!percentDecode(link.body, body, bad)) {
      one.error = platform::fillIn(
          platform::translate("Charts", "リンクの%1文字目のパーセントエスケープが壊れています"),
          {std::to_string(bad + 1)});
    } else if (link.scrambled) {
      readScrambled(body, one, take);
    } else {
      readBook(body, one, take);
    }
    if (!one.ok()) {
      if (firstError.empty()) firstError = one.error;
      result.warnings.push_back(
          {0,
           platform::fillIn(platform::translate("Charts", "%1番目のリンク(\"%2\")を読めません: %3"),
                            {std::to_string(k + 1), excerpt(linkTitle(link.body)), one.error})});
      continue;
    }
    // Songs are numbered through the whole file, not link by link.
    for (Warning& w : one.warnings) {
      if (w.song != 0) {
        w.song += static_cast<int>(base);
      } else if (songs - base == 1) {
        w.song = static_cast<int>(base) + 1;
      }
    }
    result.warnings.append(one.warnings);
    if (result.playlistName.empty()) result.playlistName = one.playlistName;
  }
  if (songs == 1) {
    for (Warning& w : result.warnings) w.song = 0;
  }
  if (songs == 0) {
    result = ReadResult{};
    result.error =
        links.size() == 1
            ? firstError
            : platform::fillIn(
                  platform::translate("Charts", "%1個のリンクのどれからも曲を読めません: %2"),
                  {std::to_string(links.size()), firstError});
  }
  return result;
}

namespace {

std::string timeCode(const TimeSignature& t) {
  if (t.beats == 12 && t.beatType == 8) return "T12";
  return "T" + std::to_string(t.beats % 10) + std::to_string(t.beatType % 10);
}

std::string keyName(const LeadSheet& sheet) {
  harmony::Notation letters;
  return harmony::PitchName(sheet.key.value_or(0), letters) + (sheet.minorKey ? "-" : "");
}

std::string musicOf(const LeadSheet& sheet, int songNumber, Warnings& warnings) {
  std::string out;
  TimeSignature meter = sheet.time;
  std::optional<TimeSignature> written;
  for (size_t b = 0; b < sheet.bars.size(); ++b) {
    const Bar& bar = sheet.bars[b];
    if (bar.time) meter = *bar.time;
    if (b == 0) {
      out += "[";
    } else if (!bar.section.empty() || bar.coda) {
      out += "][";
    } else {
      out += "|";
    }
    if (bar.sectionKind == SectionKind::Intro && !bar.section.empty()) {
      out += "*i";
    } else if (!bar.section.empty() && bar.sectionKind == SectionKind::Plain) {
      const char mark = bar.section[0];
      out += "*";
      out += (mark >= 'A' && mark <= 'D') ? mark : 'A';
    }
    if (!written || !(*written == meter)) {
      out += timeCode(meter);
      written = meter;
    }
    if (bar.sectionKind == SectionKind::Ending && (bar.coda || !bar.section.empty())) out += "Q";
    if (b == 0 && sheet.tempo) out += "<Tempo " + std::to_string(*sheet.tempo) + ">";

    const auto cells = layCells(bar, meter, static_cast<int>(b) + 1, songNumber, warnings);
    bool previousChord = false;
    for (const Chord* chord : cells) {
      if (chord == nullptr) {
        out += " ";
        previousChord = false;
        continue;
      }
      if (previousChord) out += ",";
      out += chordName(chord->cell, ChordSpelling::IReal, chord->roman, sheet.key.value_or(0));
      previousChord = true;
    }
  }
  out += "Z";
  return out;
}

std::string fieldText(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '=', '-');
  return out;
}

}  // namespace

std::string writeIRealBookLink(const std::vector<LeadSheet>& songs, std::string_view playlistName,
                               Warnings& warnings) {
  std::string body;
  const bool many = songs.size() > 1;
  for (size_t s = 0; s < songs.size(); ++s) {
    const LeadSheet& sheet = songs[s];
    if (s > 0) body += "=";
    if (sheet.title.find('=') != std::string::npos) {
      warnings.push_back(
          {0, platform::translate("Charts", "タイトルの\"=\"は\"-\"として書き出します")});
    }
    body += fieldText(sheet.title) + "=" + fieldText(sheet.composer) + "=" +
            fieldText(sheet.style) + "=" + keyName(sheet) +
            "=n=" + musicOf(sheet, many ? static_cast<int>(s) + 1 : 0, warnings);
  }
  if (many) body += "=" + fieldText(playlistName);
  return std::string(kBookScheme) + percentEncode(body);
}

std::string writeIRealHtml(const std::vector<LeadSheet>& songs, std::string_view playlistName,
                           Warnings& warnings) {
  std::string name(playlistName);
  if (songs.size() == 1) name = songs.front().title;
  if (name.empty()) name = "KOV";
  const std::string link = writeIRealBookLink(songs, playlistName, warnings);
  std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     escapeHtml(name) + "</title>\n</head>\n<body>\n<h1><a href=\"" +
                     escapeHtml(link) + "\">" + escapeHtml(name) + "</a></h1>\n";
  html += "<p>" + std::to_string(songs.size()) + (songs.size() == 1 ? " song" : " songs") +
          "</p>\n</body>\n</html>\n";
  return html;
}

}  // namespace kov::charts
