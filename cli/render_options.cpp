#include "cli/render_options.h"

#include <charconv>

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

}  // namespace

OutputKind outputKindOf(std::string_view path) {
  // A bare extension names no file.
  const size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.size() <= 4) return OutputKind::kNone;
  if (endsWithNoCase(base, ".mid")) return OutputKind::kMidi;
  if (endsWithNoCase(base, ".wav")) return OutputKind::kWav;
  if (endsWithNoCase(base, ".kov")) return OutputKind::kSong;
  return OutputKind::kNone;
}

ParsedArguments parseArguments(std::span<const std::string> args) {
  ParsedArguments parsed;
  RenderOptions& o = parsed.options;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  auto chooseOutput = [&o](OutputKind kind) {
    if (o.output != OutputKind::kNone) return false;
    o.output = kind;
    return true;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      o.help = true;
      return parsed;
    }
  }

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue =
        a == "-o" || a == "--transpose" || a == "--patterns" || a == "--soundfont";
    if (takesValue && i + 1 >= args.size()) return fail(a + " needs a value");
    if (a == "-o") {
      const std::string& path = args[++i];
      const OutputKind kind = outputKindOf(path);
      if (kind == OutputKind::kNone) {
        return fail("-o " + path + ": the name must end in .mid, .wav or .kov");
      }
      if (!chooseOutput(kind)) return fail("one output at a time: -o, --chart or --tsv");
      o.outPath = path;
    } else if (a == "--chart" || a == "--tsv") {
      if (!chooseOutput(a == "--chart" ? OutputKind::kChart : OutputKind::kTsv)) {
        return fail("one output at a time: -o, --chart or --tsv");
      }
    } else if (a == "--sharps") {
      o.sharps = true;
    } else if (a == "--letters") {
      o.letters = true;
    } else if (a == "--transpose") {
      const std::string& value = args[++i];
      int n = 0;
      if (!parseSemitones(value, n) || n < -kMaxTranspose || n > kMaxTranspose) {
        return fail("--transpose " + value + ": give a whole number of semitones from -11 to 11");
      }
      o.transpose = n;
    } else if (a == "--patterns") {
      o.patternsPath = args[++i];
    } else if (a == "--soundfont") {
      o.soundfont = args[++i];
    } else if (a.size() > 1 && a.front() == '-') {
      return fail("unknown option " + a);
    } else if (o.songPath.empty()) {
      o.songPath = a;
    } else {
      return fail("one song at a time: " + o.songPath + ", " + a);
    }
  }
  if (o.songPath.empty()) return fail("no song given");
  if (o.output == OutputKind::kNone) return fail("no output given: -o OUT, --chart or --tsv");
  return parsed;
}

std::string_view usageText() {
  return "Usage: kov-render SONG.kov -o OUT.mid|OUT.wav|OUT.kov [options]\n"
         "       kov-render SONG.kov --chart|--tsv [options]\n"
         "Plays SONG.kov as kov's start button does, without a clock, and writes\n"
         "what the performance sends, or prints the chart.\n"
         "\n"
         "  -o OUT.mid        Standard MIDI File (format 0, 12 ticks per quarter)\n"
         "  -o OUT.wav        audio of the built-in synthesizer, 44.1 kHz 16-bit stereo\n"
         "  -o OUT.kov        the song file as kov saves it\n"
         "  --chart           print the chart as text\n"
         "  --tsv             print one tab-separated line per bar 1..72\n"
         "  --sharps          name semitones with sharps (default: flats)\n"
         "  --letters         letter names in a relative song (default: Roman numerals)\n"
         "  --transpose N     move the song by N semitones, -11..11\n"
         "  --patterns FILE   the pattern bank (default: rhythmp in the working directory)\n"
         "  --soundfont FILE  General MIDI soundfont for .wav (default: KOV_SOUNDFONT,\n"
         "                    else the usual Debian places)\n"
         "  -h                print this help\n";
}

}  // namespace kov::cli
