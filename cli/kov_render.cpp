#include "cli/kov_render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "charts/chart_import.h"
#include "charts/song_sheet.h"
#include "cli/chart_files.h"
#include "cli/chart_text.h"
#include "cli/offline_render.h"
#include "cli/render_options.h"
#include "patterns/pattern_file.h"
#include "platform/catalogue.h"
#include "platform/error_codes.h"
#include "platform/file_messages.h"
#include "platform/text_file.h"
#include "playback/band_style.h"
#include "playback/play_order.h"
#include "playback/transport.h"
#include "render/audio_file.h"
#include "render/loudness.h"
#include "render/offline_synth.h"
#include "render/sample_spool.h"
#include "song/song_file.h"
#include "song/tempo_table.h"
#include "song/transpose.h"

namespace kov::cli {
namespace {

using platform::fillIn;
using platform::translate;

bool isSongFile(std::string_view path) {
  return platform::endsWithNoCase(path, ".kov");
}

// The factory bank installed beside this program (KOV_BIN_TO_DATA is the
// path from the programs' folder to the data folder), or "" when it is not
// there.
std::string installedFactoryBank() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path.resize(slash);
  path += "/" KOV_BIN_TO_DATA "/";
  path += patterns::kPatternFileName;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

// Outputs that only name the pattern: a chart converts without the user's
// bank, on the factory one.
bool writesNoSound(OutputKind kind) {
  return kind == OutputKind::kSong || kind == OutputKind::kTsv || kind == OutputKind::kChart ||
         kind == OutputKind::kChartFile || kind == OutputKind::kSplit;
}

// Sets up `song` and `performance` as the practice options ask. Returns why
// they do not fit the song, or "" when they do; `note` tells of a tempo
// that was moved to the nearest row of the list.
std::string applyPractice(const PracticeOptions& p, song::Song& song,
                          playback::PerformanceOptions& performance, std::string& note) {
  song::SongSettings& st = song.settings;
  for (const auto& [option, bar] :
       {std::pair{"--from", p.from}, std::pair{"--to", p.to}, std::pair{"--loop", p.loopTo}}) {
    if (bar > st.endBar) {
      return fillIn(translate("kov-render", "%1 %2: 曲は%3小節目で終わります"),
                    {option, std::to_string(bar), std::to_string(st.endBar)});
    }
  }
  const int from = p.from != 0 ? p.from : st.playFrom;
  const int to = p.to != 0 ? p.to : st.playTo;
  if (from > to) {
    return p.from != 0 ? fillIn(translate("kov-render",
                                          "--from %1 が曲の演奏終了の小節%2より後です: "
                                          "--to も指定してください"),
                                {std::to_string(from), std::to_string(to)})
                       : fillIn(translate("kov-render",
                                          "--to %1 が曲の演奏開始の小節%2より前です: "
                                          "--from も指定してください"),
                                {std::to_string(to), std::to_string(from)});
  }
  st.playFrom = static_cast<int16_t>(from);
  st.playTo = static_cast<int16_t>(to);
  if (p.choruses != 0) st.choruses = static_cast<int16_t>(p.choruses);
  if (p.tempo != 0) {
    st.tempoIndex = static_cast<int16_t>(song::nearestTempoRow(p.tempo));
    if (const int tempo = song::tempoOfRow(st.tempoIndex); tempo != p.tempo) {
      note = fillIn(translate("kov-render", "--tempo %1 はテンポ表で一番近い %2 で演奏します"),
                    {std::to_string(p.tempo), std::to_string(tempo)});
    }
  }
  performance.countInBars = p.countIn;
  performance.tempoStepRows = p.tempoStep;
  if (p.tempoTop != 0) performance.topTempoRow = song::nearestTempoRow(p.tempoTop);
  performance.keyStepSemitones = p.keyStep;
  performance.randomKeys = p.keyRandom;
  performance.keySeed = static_cast<uint32_t>(p.keySeed);
  if (p.loopFrom != 0) {
    // A loop always fits: the player steps back through its passes.
    performance.loopFrom = p.loopFrom - 1;
    performance.loopTo = p.loopTo - 1;
    performance.loopTimes = st.choruses;
    return {};
  }

  auto order = std::make_unique<playback::PlayOrder>();
  if (!playback::BuildPlayOrder(st, *order) || !playback::SetCountIn(*order, p.countIn)) {
    return fillIn(translate("kov-render",
                            "演奏が収まりません: 演奏順はカウントの小節も含めて%1小節"
                            "までです。--choruses を減らしてください"),
                  {std::to_string(playback::kPlayOrderSize - 1)});
  }
  return {};
}

class Run {
 public:
  Run(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int fail(const std::string& message) {
    err_ << "kov-render: " << message << "\n";
    return kExitFailure;
  }
  int writeFailure(const std::string& path, platform::ErrorCode code) {
    return fail(platform::fileFailureMessage({platform::FileOperation::kWriteExport, code, path}));
  }

  int run(const RenderOptions& o) {
    // As the program starts: the bank first, the slots its pattern list
    // would show, then the song, whose pattern number is looked up in them.
    std::vector<int> listed;
    auto bank = std::make_unique<patterns::PatternBank>();
    patterns::PatternFileResult banked = LoadPatternBank(*bank, listed, o.patternsPath);
    if (!banked.ok() && banked.code == platform::kFileNotFound && !o.patternsGiven &&
        writesNoSound(o.output)) {
      if (const std::string factory = installedFactoryBank(); !factory.empty()) {
        *bank = patterns::PatternBank{};
        listed.clear();
        banked = LoadPatternBank(*bank, listed, factory);
        if (banked.ok()) {
          err_ << "kov-render: "
               << fillIn(
                      translate(
                          "kov-render",
                          "作業フォルダにrhythmpがありません: KOVのファクトリーバンク%1を使います"),
                      {factory})
               << "\n";
        } else {
          return fail(factory + ": " + banked.message);
        }
      }
    }
    if (!banked.ok()) {
      // Refused access reads as the window's "読み取り専用です"; any other
      // failure names the file given, which the window's message does not.
      if (banked.code == platform::kAccessDenied)
        return fail(o.patternsPath + ": " + banked.message);
      return fail(platform::fileFailureMessage(
          {platform::FileOperation::kReadPatterns, banked.code, o.patternsPath}));
    }

    auto song = std::make_unique<song::Song>();
    charts::ChartNotes notes;  // of a chart read: what the song has no place for
    if (isSongFile(o.songPath)) {
      const song::SongFileResult loaded = song::LoadSong(*song, o.songPath, &listed);
      if (!loaded.ok()) return fail(o.songPath + ": " + loaded.message);
      if (o.output == OutputKind::kSplit) return split(o, {*song});
    } else {
      charts::ImportResult imported;
      if (const int refused = importCharts(o.songPath, listed, imported); refused != kExitOk) {
        return refused;
      }
      // A chart written from the songs carries their composer and
      // sections; any other output keeps only the song, and says so.
      const bool chartKept = o.output == OutputKind::kChartFile || o.output == OutputKind::kChart;
      if (!chartKept) warn(o.songPath, imported.notKept);
      if (o.output == OutputKind::kSplit) return split(o, imported.songs);
      if (imported.songs.size() > 1) {
        if (o.output == OutputKind::kChartFile &&
            charts::formatForPath(o.outPath) == charts::ChartFormat::IReal) {
          return writeCharts(o.outPath, imported.songs, imported.playlistName, *bank, o.view,
                             imported.notes);
        }
        return fail(fillIn(translate("kov-render",
                                     "%1 には %2 曲あります: 一曲ずつ .kov にするには --split DIR "
                                     "を、一つのページにするには -o OUT.html を指定してください"),
                           {o.songPath, std::to_string(imported.songs.size())}));
      }
      *song = std::move(imported.songs.front());
      if (!imported.notes.empty()) notes = std::move(imported.notes.front());
    }
    if (o.transpose != 0) song::transposeSong(*song, o.transpose);
    playback::PerformanceOptions performance;
    if (o.practice.given) {
      std::string note;
      if (const std::string refused = applyPractice(o.practice, *song, performance, note);
          !refused.empty()) {
        err_ << "kov-render: " << refused << "\n";
        return kExitUsage;
      }
      if (!note.empty()) err_ << "kov-render: " << note << "\n";
    }

    applyBand(o.band, *song);
    if (!isSongFile(o.songPath) && song->band.on) sayBandStyle(*song, *bank);

    switch (o.output) {
      case OutputKind::kChart:
        out_ << chartText(*song, *bank, chartNotation(song->settings, o.sharps, o.letters, o.view),
                          &notes);
        return kExitOk;
      case OutputKind::kTsv:
        out_ << tsvText(*song, chartNotation(song->settings, o.sharps, o.letters, o.view));
        return kExitOk;
      case OutputKind::kSong:
        return writeWhole(o.outPath, song::formatSongFile(*song));
      case OutputKind::kChartFile:
        return writeCharts(o.outPath, {*song}, "", *bank, o.view, {notes});
      case OutputKind::kSplit:
        break;
      case OutputKind::kMidi: {
        const std::optional<std::string> midi =
            renderMidiFile(*song, *bank, performance, o.band.muted);
        if (!midi) return fail(translate("kov-render", kNoChordMessage));
        return writeWhole(o.outPath, *midi);
      }
      case OutputKind::kAudio:
        // Asked first, so that no synthesizer is loaded for nothing.
        if (!playRangeHoldsChord(*song)) return fail(translate("kov-render", kNoChordMessage));
        return writeAudio(o, *song, *bank, performance);
      case OutputKind::kNone:
        break;
    }
    return kExitUsage;
  }

 private:
  // The band of the command line over the song's own.
  static void applyBand(const BandOptions& b, song::Song& song) {
    if (b.band == "on") {
      song.band.on = true;
    } else if (b.band == "off") {
      song.band.on = false;
    } else if (!b.band.empty()) {
      song.band.on = true;
      song.band.style = b.band;
    }
    for (size_t i = 0; i < b.level.size(); ++i) {
      if (b.level[i] >= 0) song.band.levels[i] = static_cast<uint8_t>(b.level[i]);
    }
    if (b.humanise >= 0) song.band.humanise = b.humanise == 1;
  }

  // A chart's style picked the pattern, and the pattern the band's style:
  // the user hears which.
  void sayBandStyle(const song::Song& song, const patterns::PatternBank& bank) {
    const int slot = song.settings.pattern;
    const bool listed = slot >= 0 && slot < patterns::kSlots;
    const playback::BandStyle* style =
        !song.band.style.empty()
            ? playback::bandStyleNamed(song.band.style)
            : playback::bandStyleForPattern(slot, listed ? bank.slots[slot].count : 4);
    const std::string pattern = listed ? bank.slots[slot].name : std::string();
    if (style == nullptr) {
      err_ << "kov-render: "
           << fillIn(translate("kov-render", "パターン「%1」にはバンドのスタイルがありません"),
                     {pattern})
           << "\n";
      return;
    }
    err_ << "kov-render: "
         << fillIn(translate("kov-render", "バンドはパターン「%1」のスタイル %2 で演奏します"),
                   {pattern, std::string(style->name)})
         << "\n";
  }

  void warn(const std::string& where, const charts::Warnings& warnings) {
    for (const charts::Warning& w : warnings) {
      err_ << "kov-render: " << where << ": " << charts::describe(w) << "\n";
    }
  }

  // Reads a chart file into fitted songs whose pattern is one the bank
  // lists, as loading a song picks it.
  int importCharts(const std::string& path, const std::vector<int>& listed,
                   charts::ImportResult& imported) {
    std::string bytes;
    if (const platform::ErrorCode code =
            platform::readWholeFile(path, bytes, charts::kChartMaxBytes);
        code != platform::kOk) {
      return fail(platform::fileFailureMessage({.operation = platform::FileOperation::kReadChart,
                                                .code = code,
                                                .path = path,
                                                .limitBytes = charts::kChartMaxBytes}));
    }
    imported = charts::importChart(path, bytes);
    if (!imported.ok()) return fail(path + ": " + imported.error);
    warn(path, imported.warnings);
    for (song::Song& s : imported.songs) {
      const int row = song::patternRowForSlot(listed, s.settings.pattern);
      if (row >= 0) s.settings.pattern = static_cast<int16_t>(listed[static_cast<size_t>(row)]);
    }
    return kExitOk;
  }

  int split(const RenderOptions& o, const std::vector<song::Song>& songs) {
    const SplitResult written = writeSplit(songs, o.outPath, o.force);
    switch (written.failure) {
      case SplitResult::Failure::None:
        return kExitOk;
      case SplitResult::Failure::NoParent:
        return fail(fillIn(translate("kov-render", "%1 を作れません: 親のフォルダがありません"),
                           {written.path}));
      case SplitResult::Failure::NotAFile:
        return fail(fillIn(translate("kov-render",
                                     "%1 は通常のファイルではありません(シンボリックリンク、"
                                     "フォルダなど): --force でも置き換えません"),
                           {written.path}));
      case SplitResult::Failure::NotAFolder:
        return fail(fillIn(translate("kov-render", "%1 はフォルダではありません"), {written.path}));
      case SplitResult::Failure::Taken:
        return fail(
            fillIn(translate("kov-render",
                             "%1 はすでにあります: 置き換えるには --force を指定してください"),
                   {written.path}));
      case SplitResult::Failure::Write:
        break;
    }
    return writeFailure(written.path, written.code);
  }

  int writeCharts(const std::string& path, const std::vector<song::Song>& songs,
                  const std::string& playlistName, const patterns::PatternBank& bank,
                  harmony::InstrumentView view, const std::vector<charts::ChartNotes>& notes) {
    charts::Warnings warnings;
    std::vector<charts::LeadSheet> sheets;
    for (size_t i = 0; i < songs.size(); ++i) {
      const song::Song& s = songs[i];
      const int slot = s.settings.pattern;
      const int count = slot >= 0 && slot < patterns::kSlots ? bank.slots[slot].count : 4;
      // A chart for a transposing instrument is written as its player reads it.
      charts::LeadSheet sheet =
          charts::sheetFromSong(song::songAsWritten(s, view), warnings, count);
      if (i < notes.size()) charts::applyNotes(notes[i], sheet);
      sheets.push_back(std::move(sheet));
    }
    const charts::WriteResult chart = charts::writeChart(path, sheets, playlistName);
    warn(path, warnings);
    warn(path, chart.warnings);
    if (!chart.ok()) return fail(path + ": " + chart.error);
    return writeWhole(path, chart.bytes);
  }

  int writeWhole(const std::string& path, const std::string& bytes) {
    const platform::ErrorCode code = platform::writeFileAtomic(path, bytes);
    return code == platform::kOk ? kExitOk : writeFailure(path, code);
  }

  int writeAudio(const RenderOptions& o, const song::Song& song, const patterns::PatternBank& bank,
                 const playback::PerformanceOptions& performance) {
    // Opus codes 48 kHz only: the song is rendered at that rate for it
    // rather than resampled.
    const int required = render::requiredSampleRate(o.audio.format);
    midi::OpenError error;
    auto synth = render::OfflineSynth::open(
        {.soundfont = o.soundfont,
         .sampleRate = static_cast<double>(required != 0 ? required : kWavSampleRate),
         .jobs = static_cast<unsigned>(o.jobs)},
        error);
    if (!synth) return fail(error.detail);

    render::AudioEncoding encoding = o.audio;
    encoding.sampleRate = static_cast<int>(synth->sampleRate());
    render::AudioFileWriter file;
    if (const platform::ErrorCode code = file.open(o.outPath, encoding); code != platform::kOk) {
      return audioFailure(o.outPath, code, file);
    }
    const bool lossy = render::isLossy(encoding.format);
    if (!o.loudness && encoding.samples == render::SampleFormat::kFloat32 && !lossy) {
      // Float samples hold what passes full scale: the file keeps it all.
      renderAudio(
          song, bank, *synth, [&file](std::span<const float> frames) { file.write(frames); },
          performance, o.band.muted);
    } else {
      // The gain is known only once the whole song has been measured: the
      // render waits in a spool beside the output until then.
      render::SampleSpool spool;
      if (const platform::ErrorCode code = spool.open(o.outPath); code != platform::kOk) {
        return writeFailure(o.outPath, code);
      }
      std::optional<render::LoudnessMeter> meter;
      if (o.loudness) {
        meter.emplace(encoding.sampleRate,
                      render::Jobs{static_cast<unsigned>(o.jobs)}.peakThreads());
        if (!meter->ok())
          return fail(translate("kov-render", "ラウドネスメーターを用意できませんでした"));
      }
      float samplePeak = 0;
      renderAudio(
          song, bank, *synth,
          [&](std::span<const float> frames) {
            if (meter) meter->add(frames);
            for (float x : frames) samplePeak = std::max(samplePeak, std::fabs(x));
            spool.append(frames);
          },
          performance, o.band.muted);
      if (spool.error() != platform::kOk) return writeFailure(o.outPath, spool.error());
      const render::LevelPlan plan =
          o.loudness ? render::normalisedLevel(meter->result(), *o.loudness, lossy)
                     : render::songLevel(samplePeak, lossy);
      sayWhatTheLevelGave(o, plan);
      const auto gain = static_cast<float>(plan.gain);
      std::vector<float> part(2 * 16384);
      for (size_t n; (n = spool.read(part)) > 0;) {
        for (size_t i = 0; i < n; ++i) part[i] *= gain;
        file.write(std::span<const float>(part.data(), n));
      }
      if (spool.error() != platform::kOk) return writeFailure(o.outPath, spool.error());
    }
    const platform::ErrorCode code = file.finish();
    return code == platform::kOk ? kExitOk : audioFailure(o.outPath, code, file);
  }

  // Tells where a level did not go as asked: a loudness the true-peak
  // ceiling held lower, a song's own level raised or lowered into its
  // window.
  void sayWhatTheLevelGave(const RenderOptions& o, const render::LevelPlan& plan) {
    const auto figure = [](double db) {
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", db);
      return std::string(text);
    };
    if (plan.heldByCeiling) {
      err_ << "kov-render: "
           << fillIn(translate("kov-render", "-1 dBTP の上限で %1 LUFS にとどめました"),
                     {figure(plan.loudnessLufs)})
           << "\n";
    }
    if (!o.loudness && plan.gain != 1) {
      // The window's ends apart, so that each language writes its own
      // range ("-6〜-1", "-6 to -1").
      const auto end = [](double db) {
        char text[16];
        std::snprintf(text, sizeof text, "%g", db);
        return std::string(text);
      };
      const double high = render::kSongPeakHighDbfs -
                          (render::isLossy(o.audio.format) ? render::kLossyHeadroomDb : 0);
      const std::string said = plan.gain < 1 ? translate("kov-render",
                                                         "ピークが %3〜%4 dBFS に入るよう音量を %1 "
                                                         "dB 下げました(ピークは %2 dBFS でした)")
                                             : translate("kov-render",
                                                         "ピークが %3〜%4 dBFS に入るよう音量を %1 "
                                                         "dB 上げました(ピークは %2 dBFS でした)");
      err_ << "kov-render: "
           << fillIn(said,
                     {figure(std::fabs(20 * std::log10(plan.gain))),
                      figure(20 * std::log10(plan.peak)), end(render::kSongPeakLowDbfs), end(high)})
           << "\n";
    }
  }

  int audioFailure(const std::string& path, platform::ErrorCode code,
                   const render::AudioFileWriter& file) {
    if (file.encoderMessage().empty()) return writeFailure(path, code);
    return fail(platform::fileFailureMessage(
        {platform::FileOperation::kEncodeAudio, code, path, file.encoderMessage()}));
  }

  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace

int kovRenderMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const ParsedArguments parsed = parseArguments(args);
  if (parsed.options.help) {
    out << usageText();
    return kExitOk;
  }
  if (!parsed.ok()) {
    err << "kov-render: " << parsed.error << "\n" << usageText();
    return kExitUsage;
  }
  Run run(out, err);
  return run.run(parsed.options);
}

}  // namespace kov::cli
