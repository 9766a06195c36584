#include "cli/render_options.h"

#include "charts/chart_formats.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/catalogue.h"
#include "platform/text_file.h"
#include "playback/band_style.h"

namespace kov::cli {
namespace {

using platform::endsWithNoCase;
using platform::fillIn;
using platform::translate;

// A whole number with an optional sign; nothing else on the argument.
bool parseSemitones(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A decimal number from lo to hi and nothing else on the argument. from_chars
// takes "nan" and "inf" as numbers, and a NaN passes every comparison, so
// the value must also be finite.
bool parseReal(std::string_view text, double lo, double hi, double& value) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) ||
      v < lo || v > hi) {
    return false;
  }
  value = v;
  return true;
}

// A whole number from lo to hi, or the message that asks for one.
std::string takeNumber(const std::string& option, const std::string& value, int lo, int hi,
                       const std::string& what, int& out) {
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < lo ||
      n > hi) {
    return fillIn(translate("kov-render", "%1 %2: %3を%4から%5までで指定してください"),
                  {option, value, what, std::to_string(lo), std::to_string(hi)});
  }
  out = n;
  return {};
}

// The practice options share one rule: a value in its range.
std::string takePractice(RenderOptions& o, const std::string& option, const std::string& value,
                         int lo, int hi, const std::string& what, int PracticeOptions::*field) {
  o.practice.given = true;
  return takeNumber(option, value, lo, hi, what, o.practice.*field);
}

// The part called `name`, -1 for none.
int partNamed(std::string_view name) {
  for (size_t i = 0; i < kPartNames.size(); ++i) {
    if (kPartNames[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string styleNames() {
  std::string names;
  for (const playback::BandStyle& style : playback::bandStyles()) {
    if (!names.empty()) names += ", ";
    names += style.name;
  }
  return names;
}

std::string chooseOutput(RenderOptions& o, OutputKind kind) {
  if (o.output != OutputKind::kNone) {
    return translate("kov-render", "出力は一つだけです: -o、--split、--chart、--tsv のどれか");
  }
  o.output = kind;
  return {};
}

// Every option kov-render takes, in the order -h lists them. An option is
// one row: its names, whether it takes a value, its lines in the usage text
// and what it does to the options. `usage` holds "LABEL\tHELP" lines, marked
// for the catalogue and shown translated; a line with no label continues the
// help of the line before.
struct OptionRow {
  char shortName;             // 0: no short form
  std::string_view longName;  // "": no long form
  bool takesValue;
  std::string_view usage;
  // Returns why the value is unusable, or "" when it is taken.
  std::string (*apply)(RenderOptions& o, const std::string& value);
};

const OptionRow kOptions[] = {
    {'o', "", true,
     KOV_TR_NOOP("kov-render",
                 "-o OUT.mid\t標準MIDIファイル(フォーマット0、パターンの拍子で)\n"
                 "-o OUT.wav\t内蔵シンセサイザーの音、44.1 kHz ステレオ、\n"
                 "\t--bits がなければ16ビット\n"
                 "-o OUT.flac\t同じ音を可逆圧縮で\n"
                 "-o OUT.ogg\tOgg Vorbis、44.1 kHz\n"
                 "-o OUT.mp3\tMP3、44.1 kHz\n"
                 "-o OUT.opus\tOgg Opus、48 kHz\n"
                 "-o OUT.kov\tkov が保存するのと同じ曲ファイル\n"
                 "-o OUT.html\tiReal Pro のリンク(irealbook://)を入れたウェブページ。\n"
                 "\tプレイリストは一つのリンクに\n"
                 "-o OUT.cho\tグリッドのある ChordPro(.chopro、.chordpro も)\n"
                 "-o OUT.txt\tテキストのコード譜\n"
                 "-o OUT.musicxml\tMusicXML のリードシート(.xml も。.mxl は圧縮)"),
     [](RenderOptions& o, const std::string& path) {
       const OutputKind kind = outputKindOf(path);
       if (kind == OutputKind::kNone) {
         return fillIn(
             translate("kov-render",
                       "-o %1: 名前は .mid、.wav、.flac、.ogg、.mp3、.opus、.kov、"
                       ".html、.cho、.txt、.musicxml、.xml、.mxl のどれかで終えてください"),
             {path});
       }
       if (kind == OutputKind::kAudio) {
         o.audio.format = *render::audioFormatOf(path);
         if (!render::formatInBuild(o.audio.format)) {
           return fillIn(translate("kov-render",
                                   "-o %1: このビルドにはこの音声の書き出しがありません。"
                                   "書き出せる音声: %2"),
                         {path, render::audioExtensionsInBuild()});
         }
       }
       o.outPath = path;
       return chooseOutput(o, kind);
     }},
    {0, "split", true,
     KOV_TR_NOOP("kov-render",
                 "--split DIR\tコード譜ファイル(プレイリスト)の曲を一曲ずつ .kov にして\n"
                 "\tフォルダ DIR に書き出す。名前は曲名から"),
     [](RenderOptions& o, const std::string& dir) {
       if (dir.empty()) return translate("kov-render", "--split にはフォルダを指定してください");
       o.outPath = dir;
       return chooseOutput(o, OutputKind::kSplit);
     }},
    {0, "force", false,
     KOV_TR_NOOP("kov-render", "--force\t--split で同じ名前の .kov ファイルを置き換える"),
     [](RenderOptions& o, const std::string&) {
       o.force = true;
       return std::string();
     }},
    {0, "chart", false, KOV_TR_NOOP("kov-render", "--chart\tコード譜をテキストで表示"),
     [](RenderOptions& o, const std::string&) { return chooseOutput(o, OutputKind::kChart); }},
    {0, "tsv", false, KOV_TR_NOOP("kov-render", "--tsv\t1..72小節を1小節1行のタブ区切りで表示"),
     [](RenderOptions& o, const std::string&) { return chooseOutput(o, OutputKind::kTsv); }},
    {0, "sharps", false, KOV_TR_NOOP("kov-render", "--sharps\t半音を♯で表記(既定は♭)"),
     [](RenderOptions& o, const std::string&) {
       o.sharps = true;
       return std::string();
     }},
    {0, "letters", false,
     KOV_TR_NOOP("kov-render", "--letters\t相対音程の曲も音名で表記(既定はローマ数字)"),
     [](RenderOptions& o, const std::string&) {
       o.letters = true;
       return std::string();
     }},
    {0, "view", true,
     KOV_TR_NOOP("kov-render",
                 "--view Bb|Eb|F\t--chart、--tsv とコード譜ファイルのコードを B♭管、E♭管、\n"
                 "\tF管の表記で(音と書き出す .kov は実音のまま)"),
     [](RenderOptions& o, const std::string& value) {
       const std::optional<harmony::InstrumentView> view = harmony::instrumentViewNamed(value);
       if (!view) {
         return fillIn(
             translate("kov-render", "--view %1: Bb、Eb、F のどれかを指定してください(実音は C)"),
             {value});
       }
       o.view = *view;
       return std::string();
     }},
    {0, "transpose", true, KOV_TR_NOOP("kov-render", "--transpose N\t曲をN半音移調、-11..11"),
     [](RenderOptions& o, const std::string& value) {
       int n = 0;
       if (!parseSemitones(value, n) || n < -kMaxTranspose || n > kMaxTranspose) {
         return fillIn(translate("kov-render",
                                 "--transpose %1: 半音の数を-11から11までの整数で"
                                 "指定してください"),
                       {value});
       }
       o.transpose = n;
       return std::string();
     }},
    {0, "patterns", true,
     KOV_TR_NOOP("kov-render",
                 "--patterns FILE\tバッキングパターンファイル(既定は作業フォルダのrhythmp)"),
     [](RenderOptions& o, const std::string& path) {
       o.patternsPath = path;
       o.patternsGiven = true;
       return std::string();
     }},
    {0, "soundfont", true,
     KOV_TR_NOOP("kov-render",
                 "--soundfont FILE\t音に使うGMサウンドフォント(既定は KOV_SOUNDFONT、\n"
                 "\tなければDebianのいつもの場所)"),
     [](RenderOptions& o, const std::string& path) {
       o.soundfont = path;
       return std::string();
     }},
    {0, "bits", true,
     KOV_TR_NOOP("kov-render",
                 "--bits 16|24|32f\t.wav と .flac のサンプル(32f は浮動小数点、.wav のみ)"),
     [](RenderOptions& o, const std::string& value) {
       if (value == "16") {
         o.audio.samples = render::SampleFormat::kPcm16;
       } else if (value == "24") {
         o.audio.samples = render::SampleFormat::kPcm24;
       } else if (value == "32f") {
         o.audio.samples = render::SampleFormat::kFloat32;
       } else {
         return fillIn(translate("kov-render", "--bits %1: 16、24、32f のどれかを指定してください"),
                       {value});
       }
       o.bitsGiven = true;
       return std::string();
     }},
    {0, "quality", true,
     KOV_TR_NOOP("kov-render", "--quality Q\t.ogg、.mp3、.opus の品質、0(最小)..10(最良)、既定は6"),
     [](RenderOptions& o, const std::string& value) {
       double q = -1;
       if (!parseReal(value, 0, 10, q)) {
         return fillIn(translate("kov-render", "--quality %1: 0から10までの数を指定してください"),
                       {value});
       }
       o.audio.quality = q;
       o.qualityGiven = true;
       return std::string();
     }},
    {0, "loudness", true,
     KOV_TR_NOOP("kov-render",
                 "--loudness LUFS\t音をこの統合ラウドネス(-60..-5)にそろえる。トゥルーピークを\n"
                 "\t-1 dBTP に収めるため、それより下げることもある(既定は -16)。\n"
                 "\toff はシンセサイザーのままの音量"),
     [](RenderOptions& o, const std::string& value) {
       if (value == "off") {
         o.loudness.reset();
         o.loudnessGiven = true;
         return std::string();
       }
       double lufs = 0;
       if (!parseReal(value, -60, -5, lufs)) {
         return fillIn(
             translate("kov-render", "--loudness %1: -60から-5までのLUFSか off を指定してください"),
             {value});
       }
       o.loudness = lufs;
       o.loudnessGiven = true;
       return std::string();
     }},
    {0, "jobs", true,
     KOV_TR_NOOP(
         "kov-render",
         "--jobs N\t音の出力に使うスレッドの数、1..256(既定はこのプロセスが使えるコアの数)"),
     [](RenderOptions& o, const std::string& value) {
       o.jobsGiven = true;
       return takeNumber("--jobs", value, 1, 256, translate("kov-render", "数"), o.jobs);
     }},
    {0, "from", true,
     KOV_TR_NOOP("kov-render", "--from BAR\tBAR小節目から演奏、1..72(既定は曲の開始位置)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--from", value, 1, song::kBars, translate("kov-render", "小節番号"),
                           &PracticeOptions::from);
     }},
    {0, "to", true,
     KOV_TR_NOOP("kov-render", "--to BAR\tBAR小節目まで演奏、1..72(既定は曲の終了位置)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--to", value, 1, song::kBars, translate("kov-render", "小節番号"),
                           &PracticeOptions::to);
     }},
    {0, "choruses", true,
     KOV_TR_NOOP("kov-render", "--choruses N\tNコーラス演奏、1..99(既定は曲の設定)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--choruses", value, 1, kMaxChoruses,
                           translate("kov-render", "コーラス数"), &PracticeOptions::choruses);
     }},
    {0, "tempo", true,
     KOV_TR_NOOP("kov-render",
                 "--tempo BPM\tテンポBPMで演奏、50..300、kov のテンポ表の一番近い段\n"
                 "\t(既定は曲のテンポ)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--tempo", value, kMinTempo, kMaxTempo,
                           translate("kov-render", "1分間の拍数"), &PracticeOptions::tempo);
     }},
    {0, "tempo-step", true,
     KOV_TR_NOOP("kov-render",
                 "--tempo-step N\t2コーラス目からコーラスごとにテンポ表をN段上げる\n"
                 "\t(既定は0)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--tempo-step", value, 0, song::kTempoRows - 1,
                           translate("kov-render", "テンポ表の段数"), &PracticeOptions::tempoStep);
     }},
    {0, "count-in", true,
     KOV_TR_NOOP("kov-render", "--count-in BARS\t最初の小節の前のカウントの小節数、0..2(既定は1)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--count-in", value, 0, kMaxCountIn,
                           translate("kov-render", "小節数"), &PracticeOptions::countIn);
     }},
    {0, "tempo-top", true,
     KOV_TR_NOOP("kov-render",
                 "--tempo-top BPM\t--tempo-step で上げるテンポの上限、50..300、テンポ表の\n"
                 "\t一番近い段(既定は表の最後の段)"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--tempo-top", value, kMinTempo, kMaxTempo,
                           translate("kov-render", "1分間の拍数"), &PracticeOptions::tempoTop);
     }},
    {0, "key-step", true,
     KOV_TR_NOOP("kov-render",
                 "--key-step N\t2コーラス目からコーラスごとにキーをN半音上げる、-11..11。\n"
                 "\t5で4度上、1で半音上、2で全音上。random はコーラスごとに\n"
                 "\tでたらめなキー(12コーラスで12のキーを一度ずつ)"),
     [](RenderOptions& o, const std::string& value) {
       o.practice.given = true;
       if (value == "random") {
         o.practice.keyRandom = true;
         return std::string();
       }
       int n = 0;
       if (!parseSemitones(value, n) || n < -kMaxTranspose || n > kMaxTranspose) {
         return fillIn(
             translate("kov-render",
                       "--key-step %1: -11から11までの半音の数か random を指定してください"),
             {value});
       }
       o.practice.keyRandom = false;
       o.practice.keyStep = n;
       return std::string();
     }},
    {0, "key-seed", true,
     KOV_TR_NOOP("kov-render",
                 "--key-seed N\t--key-step random のキーを決める数、0..2147483647(既定は1)。\n"
                 "\t同じ数なら同じキーの順"),
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--key-seed", value, 0, 2147483647, translate("kov-render", "数"),
                           &PracticeOptions::keySeed);
     }},
    {0, "loop", true,
     KOV_TR_NOOP("kov-render",
                 "--loop FROM-TO\tFROM小節目からTO小節目までを間にカウントを入れずに\n"
                 "\t繰り返す。回数は --choruses(既定は曲のコーラス数)"),
     [](RenderOptions& o, const std::string& value) {
       o.practice.given = true;
       const size_t dash = value.find('-');
       int from = 0, to = 0;
       const auto number = [](std::string_view text, int& out) {
         const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
         return !text.empty() && ec == std::errc() && end == text.data() + text.size();
       };
       if (dash == std::string::npos || !number(std::string_view(value).substr(0, dash), from) ||
           !number(std::string_view(value).substr(dash + 1), to) || from < 1 || to > song::kBars ||
           from > to) {
         return fillIn(translate("kov-render",
                                 "--loop %1: 1から72までの小節番号で FROM-TO(5-8 など)と"
                                 "指定してください"),
                       {value});
       }
       o.practice.loopFrom = from;
       o.practice.loopTo = to;
       return std::string();
     }},
    {0, "band", true,
     KOV_TR_NOOP("kov-render",
                 "--band on|off|STYLE\tベースとドラムを加える。on は曲のスタイル(なければ\n"
                 "\tパターンのスタイル)、STYLE は swing、bossa、rock、8beat、16beat、\n"
                 "\tballad、waltz、shuffle、slowrock、sixeight、samba、reggae。\n"
                 "\t.mid はパートごとのトラックのフォーマット1に"),
     [](RenderOptions& o, const std::string& value) {
       if (value != "on" && value != "off" && playback::bandStyleNamed(value) == nullptr) {
         return fillIn(
             translate("kov-render", "--band %1: on、off か次のスタイルを指定してください: %2"),
             {value, styleNames()});
       }
       o.band.band = value;
       return std::string();
     }},
    {0, "mute", true,
     KOV_TR_NOOP("kov-render",
                 "--mute PART[,PART]\tパートを鳴らさない。PART は chords、bass、drums、count"),
     [](RenderOptions& o, const std::string& value) {
       std::string_view rest = value;
       while (true) {
         const size_t comma = rest.find(',');
         const int part = partNamed(rest.substr(0, comma));
         if (part < 0) {
           return fillIn(
               translate("kov-render", "--mute %1: パートは chords、bass、drums、count です"),
               {value});
         }
         o.band.muted[static_cast<size_t>(part)] = true;
         if (comma == std::string_view::npos) break;
         rest.remove_prefix(comma + 1);
       }
       return std::string();
     }},
    {0, "level", true,
     KOV_TR_NOOP("kov-render",
                 "--level PART=N\tパートの音量、0..127(127 はそのまま)。パートごとに指定できる"),
     [](RenderOptions& o, const std::string& value) {
       const size_t eq = value.find('=');
       const int part =
           eq == std::string::npos ? -1 : partNamed(std::string_view(value).substr(0, eq));
       int level = -1;
       if (part >= 0) {
         const std::string_view n = std::string_view(value).substr(eq + 1);
         const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), level);
         if (n.empty() || ec != std::errc() || end != n.data() + n.size()) level = -1;
       }
       if (part < 0 || level < 0 || level > 127) {
         return fillIn(translate("kov-render",
                                 "--level %1: chords、bass、drums、count のどれかに0から127まで"
                                 "の音量を bass=90 のように指定してください"),
                       {value});
       }
       o.band.level[static_cast<size_t>(part)] = level;
       return std::string();
     }},
    {0, "humanise", true,
     KOV_TR_NOOP("kov-render",
                 "--humanise "
                 "on|off\tバンドの強弱とタイミングを少しずつ変える(既定は曲の設定、なければ on)"),
     [](RenderOptions& o, const std::string& value) {
       if (value != "on" && value != "off") {
         return fillIn(translate("kov-render", "--humanise %1: on か off を指定してください"),
                       {value});
       }
       o.band.humanise = value == "on" ? 1 : 0;
       return std::string();
     }},
    {'h', "help", false, KOV_TR_NOOP("kov-render", "-h\tこのヘルプを表示"),
     [](RenderOptions& o, const std::string&) {
       o.help = true;
       return std::string();
     }},
};

// getopt_long's code for a row: its short letter, else a number past every
// character, so that a row is found from the code alone.
constexpr int kLongOnlyCode = 256;

int codeOf(size_t row) {
  const char c = kOptions[row].shortName;
  return c != 0 ? static_cast<unsigned char>(c) : kLongOnlyCode + static_cast<int>(row);
}

const OptionRow* rowOf(int code) {
  for (size_t row = 0; row < std::size(kOptions); ++row) {
    if (codeOf(row) == code) return &kOptions[row];
  }
  return nullptr;
}

// The option as the user wrote it: "--name" without any "=value", or the
// short letter out of a group such as -so.
std::string writtenName(const char* argument, int code) {
  const std::string_view text = argument != nullptr ? argument : "";
  if (text.starts_with("--")) return std::string(text.substr(0, text.find('=')));
  if (code > 0 && code < kLongOnlyCode) return std::string{'-', static_cast<char>(code)};
  return std::string(text);
}

// getopt_long takes a unique beginning of a long name; the message for a
// beginning that fits several names lists them.
std::string unknownOption(const std::string& name) {
  std::string matches;
  int count = 0;
  const std::string_view typed = std::string_view(name).substr(2);
  for (const OptionRow& entry : kOptions) {
    if (!entry.longName.empty() && entry.longName.starts_with(typed) && !typed.empty()) {
      matches += (count++ == 0 ? "" : ", ") + std::string("--") + std::string(entry.longName);
    }
  }
  if (count > 1) {
    return fillIn(translate("kov-render", "オプション %1 はどれとも決まりません(%2)"),
                  {name, matches});
  }
  return fillIn(translate("kov-render", "不明なオプション %1"), {name});
}

}  // namespace

OutputKind outputKindOf(std::string_view path) {
  // A bare extension names no file.
  const size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.size() <= 4) return OutputKind::kNone;
  if (endsWithNoCase(base, ".mid")) return OutputKind::kMidi;
  if (render::audioFormatOf(base)) return OutputKind::kAudio;
  if (endsWithNoCase(base, ".kov")) return OutputKind::kSong;
  if (charts::formatForPath(base)) return OutputKind::kChartFile;
  return OutputKind::kNone;
}

ParsedArguments parseArguments(std::span<const std::string> args) {
  ParsedArguments parsed;
  RenderOptions& o = parsed.options;

  // "-" first: arguments that are no option come back in order as code 1,
  // whatever POSIXLY_CORRECT says; ":" next: a missing value is told apart
  // from an unknown option, and getopt itself prints nothing.
  std::string shortNames = "-:";
  std::vector<option> longNames;
  for (size_t row = 0; row < std::size(kOptions); ++row) {
    const OptionRow& entry = kOptions[row];
    if (entry.shortName != 0) {
      shortNames += entry.shortName;
      if (entry.takesValue) shortNames += ':';
    }
    if (!entry.longName.empty()) {
      longNames.push_back({entry.longName.data(),
                           entry.takesValue ? required_argument : no_argument, nullptr,
                           codeOf(row)});
    }
  }
  longNames.push_back({});

  // getopt_long wants C strings it may reorder, after a program name.
  std::vector<std::string> words{"kov-render"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> songs;
  auto note = [&parsed](std::string message) {
    if (parsed.error.empty()) parsed.error = std::move(message);
  };
  // getopt_long keeps its place in globals: optind = 0 starts it afresh.
  opterr = 0;
  optind = 0;
  const int argc = static_cast<int>(argv.size()) - 1;
  for (int code; (code = getopt_long(argc, argv.data(), shortNames.c_str(), longNames.data(),
                                     nullptr)) != -1;) {
    // The first unusable argument is reported, but the scan goes on so that
    // -h anywhere still prints the help.
    const char* current = argv[optind - 1];
    if (code == 1) {
      songs.emplace_back(optarg);
    } else if (code == ':') {
      note(fillIn(translate("kov-render", "%1 には値が要ります"), {writtenName(current, optopt)}));
    } else if (code == '?') {
      const std::string name = writtenName(current, optopt);
      note(optopt != 0 && rowOf(optopt) != nullptr
               ? fillIn(translate("kov-render", "%1 は値をとりません"), {name})
               : unknownOption(name));
    } else if (const OptionRow* entry = rowOf(code)) {
      note(entry->apply(o, optarg != nullptr ? optarg : ""));
    }
  }
  // After "--" every argument is a song name, even one starting with "-".
  for (int i = optind; i < argc; ++i) songs.emplace_back(argv[i]);

  if (o.help) {
    parsed.error.clear();
    return parsed;
  }
  if (!parsed.ok()) return parsed;
  if (songs.empty()) {
    parsed.error = translate("kov-render", "曲が指定されていません");
  } else if (songs.size() > 1) {
    parsed.error =
        fillIn(translate("kov-render", "曲は一つだけです: %1、%2"), {songs[0], songs[1]});
  } else if (o.output == OutputKind::kNone) {
    parsed.error =
        translate("kov-render", "出力が指定されていません: -o OUT、--split DIR、--chart、--tsv");
  } else if (o.force && o.output != OutputKind::kSplit) {
    parsed.error = translate("kov-render", "--force: --split と一緒にだけ使えます");
  } else if (o.bitsGiven && (o.output != OutputKind::kAudio ||
                             !render::takesSampleFormat(o.audio.format, o.audio.samples))) {
    parsed.error = o.audio.samples == render::SampleFormat::kFloat32
                       ? translate("kov-render", "--bits 32f: 浮動小数点のサンプルは .wav だけです")
                       : translate("kov-render", "--bits: .wav と .flac の出力だけに使えます");
  } else if (o.view != harmony::InstrumentView::Concert &&
             (o.output == OutputKind::kMidi || o.output == OutputKind::kAudio ||
              o.output == OutputKind::kSong || o.output == OutputKind::kSplit)) {
    // What sounds and what is saved stay at concert pitch: there --view
    // would change nothing, which the user should hear about.
    parsed.error = translate("kov-render",
                             "--view: コード譜(--chart、--tsv、コード譜ファイル)だけに使えます。"
                             "曲を移調するには --transpose を使ってください");
  } else if (o.qualityGiven &&
             (o.output != OutputKind::kAudio || !render::isLossy(o.audio.format))) {
    parsed.error = translate("kov-render", "--quality: .ogg、.mp3、.opus の出力だけに使えます");
  } else if (o.loudnessGiven && o.output != OutputKind::kAudio) {
    parsed.error = translate("kov-render", "--loudness: 音の出力だけに使えます");
  } else if (o.jobsGiven && o.output != OutputKind::kAudio) {
    parsed.error = translate("kov-render", "--jobs: 音の出力だけに使えます");
  } else if (o.practice.given && o.output != OutputKind::kMidi && o.output != OutputKind::kAudio) {
    parsed.error = translate("kov-render",
                             "--from、--to、--choruses、--tempo、--tempo-step、--count-in、"
                             "--tempo-top、--key-step、--key-seed、--loop は演奏を変えるものです: "
                             "-o OUT.mid か音の出力と一緒に使ってください");
  } else if (o.practice.loopFrom != 0 && (o.practice.from != 0 || o.practice.to != 0)) {
    parsed.error = translate("kov-render", "--loop: --from、--to と一緒には使えません");
  } else if (o.practice.from != 0 && o.practice.to != 0 && o.practice.from > o.practice.to) {
    parsed.error = fillIn(translate("kov-render", "--from %1 が --to %2 より後です"),
                          {std::to_string(o.practice.from), std::to_string(o.practice.to)});
  }
  if (!songs.empty()) o.songPath = songs[0];
  return parsed;
}

std::string usageText() {
  constexpr size_t kHelpColumn = 18;
  std::string text = translate(
      "kov-render",
      "使い方: kov-render SONG -o OUT.mid|OUT.wav|OUT.flac|OUT.ogg|OUT.mp3|OUT.opus|OUT.kov\n"
      "                  [オプション]\n"
      "        kov-render SONG -o OUT.html|OUT.cho|OUT.txt|OUT.musicxml|OUT.mxl\n"
      "        kov-render SONG --chart|--tsv [オプション]\n"
      "        kov-render CHARTS --split DIR [--force]\n"
      "SONG を kov の演奏ボタンと同じように時計なしで演奏し、演奏が送るものを\n"
      "書き出すか、コード譜を表示するか、別の形式のコード譜に書き出します。\n"
      "SONG は .kov ファイルかコード譜: iReal Pro のリンクかそれを入れたページ、\n"
      "MusicXML(.musicxml、.xml、.mxl)、ChordPro、テキスト。中身と拡張子で見分けます。\n"
      "\n");
  for (const OptionRow& entry : kOptions) {
    const std::string usage = translate("kov-render", std::string(entry.usage).c_str());
    std::string_view rest = usage;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const size_t tab = line.find('\t');
      const std::string_view label = line.substr(0, tab);
      text += "  ";
      text += label;
      if (tab != std::string_view::npos) {
        text.append(label.size() < kHelpColumn ? kHelpColumn - label.size() : 1, ' ');
        text += line.substr(tab + 1);
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace kov::cli
