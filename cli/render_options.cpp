#include "cli/render_options.h"

#include <getopt.h>

#include <charconv>
#include <vector>

namespace kov::cli {
namespace {

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A whole number with an optional sign; nothing else on the argument.
bool parseSemitones(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A whole number from lo to hi, or the message that asks for one.
std::string takeNumber(const std::string& option, const std::string& value, int lo, int hi,
                       const std::string& what, int& out) {
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < lo ||
      n > hi) {
    return option + " " + value + ": give " + what + " from " + std::to_string(lo) + " to " +
           std::to_string(hi);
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

std::string chooseOutput(RenderOptions& o, OutputKind kind) {
  if (o.output != OutputKind::kNone) return "one output at a time: -o, --chart or --tsv";
  o.output = kind;
  return {};
}

// Every option kov-render takes, in the order -h lists them. An option is
// one row: its names, whether it takes a value, its lines in the usage text
// and what it does to the options. `usage` holds "LABEL\tHELP" lines; a line
// with no label continues the help of the line before.
struct OptionSpec {
  char shortName;             // 0: no short form
  std::string_view longName;  // "": no long form
  bool takesValue;
  std::string_view usage;
  // Returns why the value is unusable, or "" when it is taken.
  std::string (*apply)(RenderOptions& o, const std::string& value);
};

const OptionSpec kOptions[] = {
    {'o', "", true,
     "-o OUT.mid\tStandard MIDI File (format 0, in the meter of the pattern)\n"
     "-o OUT.wav\taudio of the built-in synthesizer, 44.1 kHz stereo, 16-bit\n"
     "\tunless --bits says otherwise\n"
     "-o OUT.flac\tthe same, losslessly compressed\n"
     "-o OUT.ogg\tOgg Vorbis, 44.1 kHz\n"
     "-o OUT.mp3\tMP3, 44.1 kHz\n"
     "-o OUT.opus\tOgg Opus, 48 kHz\n"
     "-o OUT.kov\tthe song file as kov saves it",
     [](RenderOptions& o, const std::string& path) {
       const OutputKind kind = outputKindOf(path);
       if (kind == OutputKind::kNone) {
         return "-o " + path +
                ": the name must end in .mid, .wav, .flac, .ogg, .mp3, .opus or .kov";
       }
       if (kind == OutputKind::kAudio) o.audio.format = *render::audioFormatOf(path);
       o.outPath = path;
       return chooseOutput(o, kind);
     }},
    {0, "chart", false, "--chart\tprint the chart as text",
     [](RenderOptions& o, const std::string&) { return chooseOutput(o, OutputKind::kChart); }},
    {0, "tsv", false, "--tsv\tprint one tab-separated line per bar 1..72",
     [](RenderOptions& o, const std::string&) { return chooseOutput(o, OutputKind::kTsv); }},
    {0, "sharps", false, "--sharps\tname semitones with sharps (default: flats)",
     [](RenderOptions& o, const std::string&) {
       o.sharps = true;
       return std::string();
     }},
    {0, "letters", false, "--letters\tletter names in a relative song (default: Roman numerals)",
     [](RenderOptions& o, const std::string&) {
       o.letters = true;
       return std::string();
     }},
    {0, "transpose", true, "--transpose N\tmove the song by N semitones, -11..11",
     [](RenderOptions& o, const std::string& value) {
       int n = 0;
       if (!parseSemitones(value, n) || n < -kMaxTranspose || n > kMaxTranspose) {
         return "--transpose " + value + ": give a whole number of semitones from -11 to 11";
       }
       o.transpose = n;
       return std::string();
     }},
    {0, "patterns", true,
     "--patterns FILE\tthe pattern bank (default: rhythmp in the working directory)",
     [](RenderOptions& o, const std::string& path) {
       o.patternsPath = path;
       return std::string();
     }},
    {0, "soundfont", true,
     "--soundfont FILE\tGeneral MIDI soundfont for audio (default: KOV_SOUNDFONT,\n"
     "\telse the usual Debian places)",
     [](RenderOptions& o, const std::string& path) {
       o.soundfont = path;
       return std::string();
     }},
    {0, "bits", true, "--bits 16|24|32f\tsamples of a .wav or .flac (32f: float, .wav only)",
     [](RenderOptions& o, const std::string& value) {
       if (value == "16") {
         o.audio.samples = render::SampleFormat::kPcm16;
       } else if (value == "24") {
         o.audio.samples = render::SampleFormat::kPcm24;
       } else if (value == "32f") {
         o.audio.samples = render::SampleFormat::kFloat32;
       } else {
         return "--bits " + value + ": give 16, 24 or 32f";
       }
       o.bitsGiven = true;
       return std::string();
     }},
    {0, "quality", true,
     "--quality Q\tof .ogg, .mp3 and .opus, 0 (smallest) to 10 (best); default 6",
     [](RenderOptions& o, const std::string& value) {
       double q = -1;
       const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
       if (ec != std::errc() || end != value.data() + value.size() || q < 0 || q > 10) {
         return "--quality " + value + ": give a number from 0 to 10";
       }
       o.audio.quality = q;
       o.qualityGiven = true;
       return std::string();
     }},
    {0, "loudness", true,
     "--loudness LUFS\tbring audio to this integrated loudness, -60 to -5, lowered\n"
     "\twhere needed to keep the true peak at -1 dBTP (default -16);\n"
     "\toff keeps the synthesizer's own level",
     [](RenderOptions& o, const std::string& value) {
       if (value == "off") {
         o.loudness.reset();
         o.loudnessGiven = true;
         return std::string();
       }
       double lufs = 0;
       const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), lufs);
       if (ec != std::errc() || end != value.data() + value.size() || lufs < -60 || lufs > -5) {
         return "--loudness " + value + ": give LUFS from -60 to -5, or off";
       }
       o.loudness = lufs;
       o.loudnessGiven = true;
       return std::string();
     }},
    {0, "from", true, "--from BAR\tplay from bar BAR, 1..72 (default: the song's start)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--from", value, 1, song::kBars, "a bar", &PracticeOptions::from);
     }},
    {0, "to", true, "--to BAR\tplay to bar BAR, 1..72 (default: the song's end)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--to", value, 1, song::kBars, "a bar", &PracticeOptions::to);
     }},
    {0, "choruses", true, "--choruses N\tplay N choruses, 1..99 (default: the song's)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--choruses", value, 1, kMaxChoruses, "a number of choruses",
                           &PracticeOptions::choruses);
     }},
    {0, "tempo", true,
     "--tempo BPM\tplay at BPM, 50..300, the nearest row of kov's tempo list\n"
     "\t(default: the song's tempo)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--tempo", value, kMinTempo, kMaxTempo, "beats per minute",
                           &PracticeOptions::tempo);
     }},
    {0, "tempo-step", true,
     "--tempo-step N\tgo N rows up the tempo list as each chorus after the\n"
     "\tfirst begins (default: 0)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--tempo-step", value, 0, song::kTempoRows - 1,
                           "a number of tempo rows", &PracticeOptions::tempoStep);
     }},
    {0, "count-in", true, "--count-in BARS\tbars of clicks before the first bar, 0..2 (default: 1)",
     [](RenderOptions& o, const std::string& value) {
       return takePractice(o, "--count-in", value, 0, kMaxCountIn, "a number of bars",
                           &PracticeOptions::countIn);
     }},
    {'h', "help", false, "-h\tprint this help",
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

const OptionSpec* specOf(int code) {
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
  for (const OptionSpec& spec : kOptions) {
    if (!spec.longName.empty() && spec.longName.starts_with(typed) && !typed.empty()) {
      matches += (count++ == 0 ? "" : ", ") + std::string("--") + std::string(spec.longName);
    }
  }
  if (count > 1) return "ambiguous option " + name + " (" + matches + ")";
  return "unknown option " + name;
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
    const OptionSpec& spec = kOptions[row];
    if (spec.shortName != 0) {
      shortNames += spec.shortName;
      if (spec.takesValue) shortNames += ':';
    }
    if (!spec.longName.empty()) {
      longNames.push_back({spec.longName.data(), spec.takesValue ? required_argument : no_argument,
                           nullptr, codeOf(row)});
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
      note(writtenName(current, optopt) + " needs a value");
    } else if (code == '?') {
      const std::string name = writtenName(current, optopt);
      note(optopt != 0 && specOf(optopt) != nullptr ? name + " takes no value"
                                                    : unknownOption(name));
    } else if (const OptionSpec* spec = specOf(code)) {
      note(spec->apply(o, optarg != nullptr ? optarg : ""));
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
    parsed.error = "no song given";
  } else if (songs.size() > 1) {
    parsed.error = "one song at a time: " + songs[0] + ", " + songs[1];
  } else if (o.output == OutputKind::kNone) {
    parsed.error = "no output given: -o OUT, --chart or --tsv";
  } else if (o.bitsGiven && (o.output != OutputKind::kAudio ||
                             !render::takesSampleFormat(o.audio.format, o.audio.samples))) {
    parsed.error = o.audio.samples == render::SampleFormat::kFloat32
                       ? "--bits 32f: only a .wav holds float samples"
                       : "--bits: only for a .wav or .flac output";
  } else if (o.qualityGiven &&
             (o.output != OutputKind::kAudio || !render::isLossy(o.audio.format))) {
    parsed.error = "--quality: only for an .ogg, .mp3 or .opus output";
  } else if (o.loudnessGiven && o.output != OutputKind::kAudio) {
    parsed.error = "--loudness: only for an audio output";
  } else if (o.practice.given && o.output != OutputKind::kMidi && o.output != OutputKind::kAudio) {
    parsed.error =
        "--from, --to, --choruses, --tempo, --tempo-step and --count-in shape a performance: "
        "use them with -o OUT.mid or an audio output";
  } else if (o.practice.from != 0 && o.practice.to != 0 && o.practice.from > o.practice.to) {
    parsed.error = "--from " + std::to_string(o.practice.from) + " comes after --to " +
                   std::to_string(o.practice.to);
  }
  if (!songs.empty()) o.songPath = songs[0];
  return parsed;
}

std::string usageText() {
  constexpr size_t kHelpColumn = 18;
  std::string text =
      "Usage: kov-render SONG.kov -o OUT.mid|OUT.wav|OUT.flac|OUT.ogg|OUT.mp3|OUT.opus|OUT.kov\n"
      "                  [options]\n"
      "       kov-render SONG.kov --chart|--tsv [options]\n"
      "Plays SONG.kov as kov's start button does, without a clock, and writes\n"
      "what the performance sends, or prints the chart.\n"
      "\n";
  for (const OptionSpec& spec : kOptions) {
    std::string_view rest = spec.usage;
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
