#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/kov_render.h"
#include "patterns/pattern_file.h"
#include "platform/error_codes.h"
#include "playback/midi/midi_file_writer.h"
#include "reliability_support.h"
#include "song/markers.h"
#include "song/song_file.h"

namespace kov::test {
namespace {

// What a Standard MIDI File of one performance has to be: a header and one
// track whose lengths add up to the file, events that parse to the last
// byte, an End of Track as the very last event, every Note Off releasing a
// chord note that sounds, and at the end every chord note released.
struct MidiSummary {
  std::string failure;
  int noteOns = 0;
};

MidiSummary checkMidiFile(const std::string& file) {
  MidiSummary out;
  auto fail = [&](const std::string& what) {
    out.failure = what;
    return out;
  };
  auto be = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v = (v << 8) | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
    return v;
  };
  if (file.size() < 22 || file.compare(0, 4, "MThd") != 0) return fail("no MThd header");
  if (be(4, 4) != 6) return fail("the header length is not 6");
  if (be(8, 2) != 0 || be(10, 2) != 1) return fail("not a format 0 file with one track");
  if (be(12, 2) == 0 || (be(12, 2) & 0x8000) != 0) return fail("no ticks per quarter note");
  if (file.compare(14, 4, "MTrk") != 0) return fail("no MTrk chunk");
  const size_t end = 22 + be(18, 4);
  if (end != file.size()) return fail("the track length does not reach the end of the file");

  size_t at = 22;
  uint8_t running = 0;
  bool endOfTrack = false;
  std::array<int, 128> sounding{};  // strikes not yet released, per key
  while (at < end) {
    if (endOfTrack) return fail("events after the End of Track");
    for (int i = 0;; ++i) {  // delta time
      if (at >= end || i == 4) return fail("a broken delta time");
      if ((static_cast<uint8_t>(file[at++]) & 0x80) == 0) break;
    }
    if (at >= end) return fail("a delta time without an event");
    uint8_t status = static_cast<uint8_t>(file[at]);
    if (status == 0xFF) {
      if (at + 2 >= end) return fail("a cut meta event");
      const uint8_t type = static_cast<uint8_t>(file[at + 1]);
      const size_t length = static_cast<uint8_t>(file[at + 2]);
      at += 3 + length;
      if (at > end) return fail("a meta event past the track");
      if (type == 0x2F) {
        if (length != 0) return fail("an End of Track with data");
        endOfTrack = true;
      }
      continue;
    }
    if (status < 0x80) {
      if (running == 0) return fail("running status without a status");
      status = running;
    } else {
      if (status >= 0xF0) return fail("a system event in a performance");
      running = status;
      ++at;
    }
    const int kind = status & 0xF0;
    const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (at + static_cast<size_t>(dataBytes) > end) return fail("a cut channel event");
    const auto d1 = static_cast<uint8_t>(file[at]);
    const auto d2 = dataBytes == 2 ? static_cast<uint8_t>(file[at + 1]) : uint8_t{0};
    at += static_cast<size_t>(dataBytes);
    if (d1 >= 0x80 || d2 >= 0x80) return fail("a data byte above 127");

    const bool chordChannel = (status & 0x0F) == 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && d2 == 0);
    if (chordChannel && noteOff) {
      if (sounding[d1] == 0)
        return fail("a Note Off for note " + std::to_string(d1) + ", which does not sound");
      --sounding[d1];
    } else if (chordChannel && kind == 0x90) {
      ++sounding[d1];
      ++out.noteOns;
    }
  }
  if (!endOfTrack) return fail("no End of Track");
  for (int n = 0; n < 128; ++n) {
    if (sounding[static_cast<size_t>(n)])
      return fail("note " + std::to_string(n) + " is never released");
  }
  return out;
}

// A song that keeps every rule the editor keeps: markers on the grid, fields
// inside their lists, a chord in the play range.
song::Song randomSong(std::mt19937& rng, const platform::ListBox& patternList) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  song::Song s;
  song::SongSettings& m = s.settings;
  const int rows = pick(1, song::kRows);
  m.endBar = static_cast<int16_t>(rows * 4);
  const int endingRows = pick(0, (rows - 1) / 2);
  const int introRows = pick(0, rows - 1 - 2 * endingRows);
  m.endingBars = static_cast<int16_t>(endingRows * 4);
  m.introBars = static_cast<int16_t>(introRows * 4);
  const int fromRow = pick(0, rows - 1);
  m.playFrom = static_cast<int16_t>(fromRow * 4 + 1);
  m.playTo = static_cast<int16_t>(pick(fromRow + 1, rows) * 4);
  m.choruses = static_cast<int16_t>(pick(1, 6));
  m.countMode = static_cast<int16_t>(pick(0, 1));
  m.instrument = static_cast<int16_t>(pick(0, song::kInstruments - 1));
  m.tempoIndex = static_cast<int16_t>(pick(0, song::kTempoRows - 1));
  m.relative = pick(0, 1) == 1;
  m.key = static_cast<int16_t>(pick(0, 11));
  m.pattern = static_cast<int16_t>(patternList.rowData(pick(0, patternList.count() - 1)));
  m.title = "soak " + std::to_string(pick(0, 99999)) + " 曲";

  auto randomChord = [&] {
    return harmony::ChordCell{static_cast<uint8_t>(pick(1, 12)), static_cast<uint8_t>(pick(0, 4)),
                              static_cast<uint8_t>(pick(0, 2)),  static_cast<uint8_t>(pick(0, 3)),
                              static_cast<uint8_t>(pick(0, 3)),  static_cast<uint8_t>(pick(0, 2)),
                              static_cast<uint8_t>(pick(0, 2)),  static_cast<uint8_t>(pick(0, 12))};
  };
  for (auto& cell : s.chart.cells) {
    if (pick(0, 9) < 3) cell = randomChord();
  }
  s.chart.cells[static_cast<size_t>((m.playFrom - 1) * 4 + pick(0, 3))] = randomChord();
  return s;
}

// Patterns as the editor draws them: strikes of even heights, holds and rests.
patterns::PatternBank randomBank(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static constexpr uint8_t kCounts[] = {2, 3, 4, 6, 8, 12};
  patterns::PatternBank bank;
  for (int slot = 0; slot < patterns::kSlots; ++slot) {
    auto& p = bank.slots[static_cast<size_t>(slot)];
    if (slot > 0 && pick(0, 3) == 0) continue;  // a free slot
    p.name = slot == 0 ? patterns::kNoBackingName : "パターン" + std::to_string(slot);
    p.count = kCounts[pick(0, 5)];
    p.halfBeatAhead = pick(0, 1) == 1;
    p.wrapsAround = pick(0, 1) == 1;
    for (auto& step : p.steps) {
      const int r = pick(0, 9);
      step = r < 5   ? patterns::kHold
             : r < 8 ? static_cast<uint8_t>(2 * pick(15, 55))
                     : patterns::kRest;
    }
  }
  return bank;
}

// The offline render: the transport stepped once per tick with no clock,
// every word stamped with the tick it was sent on.
// Renders through kov-render itself, with the files a user would give it.
int renderWithKovRender(const std::string& songPath, const std::string& bankPath,
                        const std::string& midPath, std::string& errors) {
  const std::vector<std::string> args = {songPath, "--patterns", bankPath, "-o", midPath};
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::kovRenderMain(args, out, err);
  errors = err.str();
  return status;
}

// A few hundred random songs and banks go through the files the program
// writes and reads, are played to the end and rendered to .mid; each file
// must be well formed and release every note it strikes, once.
TEST(Soak, RandomSongsRenderToWellFormedMidiFiles) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  constexpr unsigned kSeed = 7741;
  constexpr int kSongs = 300;
  std::mt19937 rng(kSeed);
  long totalNoteOns = 0;
  for (int i = 0; i < kSongs; ++i) {
    SCOPED_TRACE("song " + std::to_string(i) + " of seed " + std::to_string(kSeed));
    const std::string bankPath = folder.file("rhythmp");
    const std::string songPath = folder.file("song.kov");
    const std::string midPath = folder.file("song.mid");

    ListBoxDouble written;
    ASSERT_TRUE(patterns::SavePatternBank(randomBank(rng), written, bankPath).ok());
    patterns::PatternBank bank;
    ListBoxDouble rows;
    ASSERT_TRUE(patterns::LoadPatternBank(bank, rows, bankPath).ok());
    song::Song original = randomSong(rng, rows);
    ASSERT_TRUE(song::markersValid(song::markersOf(original.settings)));
    ASSERT_TRUE(song::SaveSong(original, songPath).ok());
    song::Song song;
    const std::vector<int> listed = platform::rowDataOf(rows);
    ASSERT_TRUE(song::LoadSong(song, songPath, &listed).ok());

    std::string errors;
    ASSERT_EQ(renderWithKovRender(songPath, bankPath, midPath, errors), cli::kExitOk) << errors;
    std::string file;
    ASSERT_EQ(platform::readWholeFile(midPath, file), platform::kOk);
    const MidiSummary summary = checkMidiFile(file);
    ASSERT_EQ(summary.failure, "");
    totalNoteOns += summary.noteOns;
  }
  // The generator must make songs that sound, or the checks above see nothing.
  EXPECT_GT(totalNoteOns, kSongs);
}

// The checker itself: it has to see a missing release, a release of a note
// that does not sound and a broken length.
TEST(Soak, TheMidiCheckSeesAMissingOrStrayReleaseAndABrokenLength) {
  midi::MidiFileWriter writer;
  writer.send(midi::shortMessage(0x90, 60, 100));
  writer.send(midi::shortMessage(0x90, 64, 100));
  writer.setTick(12);
  writer.send(midi::shortMessage(0x80, 60, 0));
  EXPECT_NE(checkMidiFile(writer.bytes()).failure, "");
  writer.send(midi::shortMessage(0x80, 64, 0));
  EXPECT_EQ(checkMidiFile(writer.bytes()).failure, "");
  std::string cut = writer.bytes();
  cut.pop_back();
  EXPECT_NE(checkMidiFile(cut).failure, "");
  // The first strike moved to another key: its release now releases nothing.
  std::string stray = writer.bytes();
  const size_t strike = stray.find("\x90\x3C");
  ASSERT_NE(strike, std::string::npos);
  stray[strike + 1] = 0x3D;
  EXPECT_NE(checkMidiFile(stray).failure.find("does not sound"), std::string::npos);
}

}  // namespace
}  // namespace kov::test
