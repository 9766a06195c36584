/*
 * Renders the example songs through the command-line tool with and without a band, and checks the
 * MIDI files, song files and messages that come out. The helpers at the top split a format 1 file
 * into single tracks, so that the reader used for a plain format 0 file can read each of them, and
 * the tests then compare messages by tick and word. One test also plays songs through the live
 * transport on a virtual clock and pairs its notes with those of the rendered file. The tests
 * share no state: each one that writes files has a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/kov_render.h"
#include "cli/offline_render.h"
#include "cli_fixtures.h"
#include "list_box_double.h"
#include "midi_file_reader.h"
#include "patterns/pattern_file.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "recording_port.h"
#include "song/song_file.h"
#include "tick_times.h"
#include "virtual_clock.h"

namespace kov::cli {
namespace {

using test::runRender;

// Binary mode keeps line ends and MIDI bytes as they are, which the byte-for-byte comparisons
// need. A file that can't be opened gives an empty string and no failure, so the tests assert the
// render's exit status before they read.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string example(const std::string& name) {
  return std::string(KOV_SOURCE_DIR) + "/data/examples/" + name;
}

// The tracks of a format 1 file, each read as a file of its own.
struct Tracks {
  // Both stay -1 when the bytes are too short or don't begin with MThd, so an unreadable file
  // can't match a real format or count.
  int format = -1;
  int count = -1;
  std::vector<test::MidiFile> tracks;
};

// Walks the chunks after the 14-byte header and puts a rewritten single-track header before each.
// The count is what the header claims, while the vector holds the chunks really found, so the two
// can differ.
Tracks readTracks(const std::string& bytes) {
  Tracks t;
  if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0) return t;
  // MIDI files store numbers with the high byte first: the bytes 01 E0 read as 0x01E0 = 480.
  auto be = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  t.format = static_cast<int>(be(8, 2));
  t.count = static_cast<int>(be(10, 2));
  // Keeps the chunk name and length, then sets format 0 and one track, then copies the division.
  // The explicit length 4 is needed because a string built from the literal alone would end at its
  // first zero byte.
  const std::string header = bytes.substr(0, 8) + std::string("\0\0\0\1", 4) + bytes.substr(12, 2);
  // A chunk is a 4-byte name, a 4-byte length and the data, so the next one starts 8 + length
  // bytes on. The walk ends when fewer than 8 bytes are left.
  for (size_t p = 14; p + 8 <= bytes.size();) {
    const size_t length = be(p + 4, 4);
    t.tracks.push_back(test::readMidiFile(header + bytes.substr(p, 8 + length)));
    p += 8 + length;
  }
  return t;
}

// Gives an order that depends on tick and word alone, so messages gathered from several tracks can
// be compared with those of a single track.
std::vector<test::Stamped> sorted(std::vector<test::Stamped> m) {
  std::sort(m.begin(), m.end(), [](const test::Stamped& a, const test::Stamped& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.word < b.word;
  });
  return m;
}

// The status is the lowest byte and the velocity the third. A Note On with velocity 0 is a release
// in MIDI and doesn't count: 0x00643C90 is a strike, 0x00003C90 is not.
bool isNoteOn(uint32_t word) {
  return (word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) != 0;
}

TEST(BandExport, WithTheBandTheMidiFileHasATrackForEachPart) {
  test::TempFolder dir;
  for (const char* name : {"jazz_aaba.kov", "waltz_in_c.kov", "pop_on_chords.kov"}) {
    SCOPED_TRACE(name);
    const auto on = runRender(
        {example(name), "--band", "on", "-o", dir / "on.mid", "--patterns", test::factoryBank()});
    ASSERT_EQ(on.status, kExitOk) << on.err;
    // No --band here, so this relies on the example songs not turning a band on themselves; the
    // check for format 0 below confirms it.
    const auto off =
        runRender({example(name), "-o", dir / "off.mid", "--patterns", test::factoryBank()});
    ASSERT_EQ(off.status, kExitOk) << off.err;

    const Tracks t = readTracks(readFile(dir / "on.mid"));
    const test::MidiFile plain = test::readMidiFile(readFile(dir / "off.mid"));
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.format, 0);
    EXPECT_EQ(t.format, 1);
    EXPECT_EQ(t.count, 4);
    ASSERT_EQ(t.tracks.size(), 4u);
    const std::vector<std::string> names = {"Chords", "Bass", "Drums", "Count"};
    // The same meter and tempo in every track as in the plain file, with
    // kBandSubTicks file ticks to each of its ticks.
    std::vector<test::Stamped> tempos = plain.tempos;
    for (test::Stamped& m : tempos) m.tick *= kBandSubTicks;
    for (size_t i = 0; i < 4; ++i) {
      const test::MidiFile& track = t.tracks[i];
      ASSERT_EQ(track.error, "") << i;
      EXPECT_EQ(track.trackName, names[i]);
      EXPECT_EQ(track.timeSignature, plain.timeSignature) << i;
      EXPECT_EQ(track.tempos, tempos) << i;
      EXPECT_EQ(track.division, plain.division * static_cast<int>(kBandSubTicks)) << i;
      EXPECT_EQ(track.endOfTrack, plain.endOfTrack * kBandSubTicks) << i;
    }
    // The chords and the count are those of the file without the band, the
    // chords humanised a little behind their ticks (the example songs keep
    // the band's humanising on), never as far as a quarter of a tick; the
    // count on its ticks.
    std::vector<test::Stamped> chordsAndCount;
    int late = 0;
    for (size_t track : {0u, 3u}) {
      for (test::Stamped m : t.tracks[track].messages) {
        const uint32_t offset = m.tick % kBandSubTicks;
        // For the count track the limit of 1 leaves only an offset of 0.
        EXPECT_LT(offset, track == 0 ? kBandSubTicks / 4 : 1) << track << " at " << m.tick;
        late += offset != 0;
        // The division drops the humanised offset and leaves the plain file's tick, so the
        // messages can be compared exactly.
        m.tick /= kBandSubTicks;
        chordsAndCount.push_back(m);
      }
    }
    // Without this, chords that were never moved at all would pass the limit above.
    EXPECT_GT(late, 0);
    EXPECT_EQ(sorted(chordsAndCount), sorted(plain.messages));
    // The bass on channel 2, the drums on channel 10, both playing.
    for (const auto& [track, channel] : {std::pair{1, 1}, std::pair{2, 9}}) {
      int ons = 0;
      for (const test::Stamped& m : t.tracks[static_cast<size_t>(track)].messages) {
        EXPECT_EQ(static_cast<int>(m.word & 0x0F), channel);
        ons += isNoteOn(m.word);
      }
      EXPECT_GT(ons, 0) << track;
    }
  }
}

TEST(BandExport, BandOffIsTheFileOfBefore) {
  test::TempFolder dir;
  song::Song s;
  ASSERT_TRUE(song::LoadSong(s, example("blues_in_f.kov")).ok());
  const std::string plainSong = dir / "plain.kov";
  // Saved before the band is set, so the two song files come from the same loaded song and differ
  // in the band alone.
  ASSERT_TRUE(song::SaveSong(s, plainSong).ok());
  s.band.on = true;
  s.band.style = "rock";
  const std::string bandSong = dir / "band.kov";
  ASSERT_TRUE(song::SaveSong(s, bandSong).ok());

  ASSERT_EQ(
      runRender({plainSong, "-o", dir / "plain.mid", "--patterns", test::factoryBank()}).status,
      kExitOk);
  ASSERT_EQ(runRender({bandSong, "--band", "off", "-o", dir / "off.mid", "--patterns",
                       test::factoryBank()})
                .status,
            kExitOk);
  EXPECT_EQ(readFile(dir / "off.mid"), readFile(dir / "plain.mid"));
  // The song's own band plays without being asked.
  ASSERT_EQ(runRender({bandSong, "-o", dir / "band.mid", "--patterns", test::factoryBank()}).status,
            kExitOk);
  EXPECT_EQ(readTracks(readFile(dir / "band.mid")).format, 1);
}

TEST(BandExport, MuteAndLevelReachTheFile) {
  test::TempFolder dir;
  struct Case {
    std::vector<std::string> options;
    // Tracks are numbered chords 0, bass 1, drums 2, count 3.
    std::vector<int> silent;   // tracks without a Note On
    std::vector<int> playing;  // tracks with one
  };
  // A level of 0 has to silence a track just as a mute does, and a repeated --level has to reach
  // both parts it names.
  for (const Case& c :
       {Case{{"--mute", "bass"}, {1}, {0, 2, 3}}, Case{{"--mute", "chords,drums"}, {0, 2}, {1, 3}},
        Case{{"--level", "count=0", "--level", "bass=0"}, {1, 3}, {0, 2}},
        Case{{"--level", "drums=127"}, {}, {0, 1, 2, 3}}}) {
    SCOPED_TRACE(c.options.front() + " " + c.options[1]);
    std::vector<std::string> args = {
        example("two_five_one.kov"), "--band", "swing", "-o", dir / "out.mid", "--patterns",
        test::factoryBank()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = runRender(args);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const Tracks t = readTracks(readFile(dir / "out.mid"));
    // A silenced part keeps its track, so the numbers mean the same parts in each case.
    ASSERT_EQ(t.tracks.size(), 4u);
    auto ons = [&](int track) {
      int n = 0;
      for (const test::Stamped& m : t.tracks[static_cast<size_t>(track)].messages)
        n += isNoteOn(m.word);
      return n;
    };
    for (int track : c.silent) EXPECT_EQ(ons(track), 0) << track;
    for (int track : c.playing) EXPECT_GT(ons(track), 0) << track;
  }

  // A level scales the velocities of its track.
  ASSERT_EQ(runRender({example("two_five_one.kov"), "--band", "swing", "-o", dir / "full.mid",
                       "--patterns", test::factoryBank()})
                .status,
            kExitOk);
  ASSERT_EQ(runRender({example("two_five_one.kov"), "--band", "swing", "--level", "bass=64", "-o",
                       dir / "half.mid", "--patterns", test::factoryBank()})
                .status,
            kExitOk);
  const auto full = readTracks(readFile(dir / "full.mid")).tracks.at(1).messages;
  const auto half = readTracks(readFile(dir / "half.mid")).tracks.at(1).messages;
  // A level may change velocities but not drop messages; equal sizes also let one index serve both
  // lists.
  ASSERT_EQ(full.size(), half.size());
  for (size_t i = 0; i < full.size(); ++i) {
    if (!isNoteOn(full[i].word)) continue;
    const int v = static_cast<int>((full[i].word >> 16) & 0x7F);
    // Adding 63 before the division rounds to the nearest value: velocity 101 gives (6464 + 63) /
    // 127 = 51, where plain division gives 50. Velocity 1 gives 127 / 127 = 1, so a soft note
    // isn't turned into a release.
    EXPECT_EQ((half[i].word >> 16) & 0x7F, static_cast<uint32_t>((v * 64 + 63) / 127)) << i;
  }
}

// Collects the strikes of a live run and of the rendered file under the same key, tick and word,
// and compares how far after its tick each one sounds.
TEST(BandExport, AHumanisedNoteSoundsLiveWhereTheFileWritesIt) {
  patterns::PatternBank bank;
  test::ListBoxDouble list;
  ASSERT_TRUE(patterns::LoadPatternBank(bank, list, test::factoryBank()).ok());
  struct Case {
    const char* song;
    const char* style;
    bool humanise;
    int tempoRow;  // -1: the song's
  };
  for (const Case& c :
       {Case{"two_five_one.kov", "swing", true, -1}, Case{"waltz_in_c.kov", "waltz", true, 0},
        Case{"jazz_aaba.kov", "samba", true, song::kTempoRows - 1},
        Case{"pop_on_chords.kov", "rock", false, -1}}) {
    SCOPED_TRACE(c.song);
    song::Song s;
    ASSERT_TRUE(song::LoadSong(s, example(c.song)).ok());
    // Clears the song's stored band first, so that only the case's settings apply.
    s.band = {};
    s.band.on = true;
    s.band.style = c.style;
    s.band.humanise = c.humanise;
    if (c.tempoRow >= 0) s.settings.tempoIndex = static_cast<int16_t>(c.tempoRow);
    const int count = bank.slots[static_cast<size_t>(s.settings.pattern)].count;
    // Microseconds in a tick, taken after the tempo row is set because the period depends on it
    // and on the pattern's count.
    const double tickUs = 1000.0 * playback::tickPeriodOf(s.settings.tempoIndex, count).ms();

    // Live: each word with the tick it went out in and its delay.
    test::VirtualClock clock(1000);
    test::RecordingPort live(clock);
    playback::StoredTransportView view;
    playback::Transport transport(s, bank, live, view);
    test::TickTimes ticks(transport);
    ASSERT_EQ(transport.clickStart(clock.nowMs()), playback::StartClick::kStarted);
    // The loop runs the transport through ticks, so that the time of each tick is at hand for
    // placing the words below.
    playback::runTickLoop(ticks, clock);
    using Strike = std::pair<uint32_t, uint32_t>;  // tick, word
    // A multimap, so that the same word struck twice in one tick stays two entries and a lost
    // duplicate shows in the sizes.
    std::multimap<Strike, double> heard;           // -> file ticks after its tick
    for (size_t i = 0; i < live.words.size(); ++i) {
      if (!isNoteOn(live.words[i])) continue;
      // Takes the first tick not earlier than the word, so a word must carry the very time of its
      // tick. With ticks at 1000, 1040 and 1080, a word at 1040 falls in tick 1, but one at 1041
      // would fall in tick 2.
      const auto at = std::lower_bound(ticks.times.begin(), ticks.times.end(), live.times[i]);
      ASSERT_NE(at, ticks.times.end());
      const auto tick = static_cast<uint32_t>(at - ticks.times.begin());
      // The delay over tickUs is the share of a tick: a delay of tickUs / 8 becomes kBandSubTicks
      // / 8 file ticks.
      heard.emplace(Strike{tick, live.words[i]}, live.delays[i] * kBandSubTicks / tickUs);
    }

    const auto bytes = renderMidiFile(s, bank);
    ASSERT_TRUE(bytes);
    std::multimap<Strike, double> written;
    int late = 0;
    for (const test::MidiFile& track : readTracks(*bytes).tracks) {
      for (const test::Stamped& m : track.messages) {
        if (!isNoteOn(m.word)) continue;
        // The quotient is the tick as the live run counts it, the remainder the distance after it
        // in file ticks.
        written.emplace(Strike{m.tick / kBandSubTicks, m.word}, m.tick % kBandSubTicks);
        late += m.tick % kBandSubTicks != 0;
      }
    }
    EXPECT_EQ(renderMidiFile(s, bank), bytes) << "the same file every time";
    if (!c.humanise) {
      EXPECT_EQ(late, 0);
      for (uint32_t d : live.delays) EXPECT_EQ(d, 0u);
    } else {
      EXPECT_GT(late, 0);
    }
    // Every strike in the file where it sounds live, to half a file tick.
    ASSERT_EQ(written.size(), heard.size());
    // Both maps are ordered by tick, then word, so entries at the same position belong together.
    // Entries with equal keys keep the order they were added in.
    auto w = written.begin();
    for (auto h = heard.begin(); h != heard.end(); ++h, ++w) {
      ASSERT_EQ(w->first, h->first) << "tick " << h->first.first;
      // Rounding to a whole file tick moves a strike by at most 0.5, and the rest allows for
      // floating-point error. A live 7.4 written as 7 passes; written as 8 it is 0.6 away and
      // fails.
      EXPECT_LE(std::abs(w->second - h->second), 0.501) << "tick " << h->first.first;
    }
  }
}

TEST(BandExport, TheSongFileKeepsItsBand) {
  test::TempFolder dir;
  const std::string source = example("waltz_in_c.kov");
  ASSERT_EQ(runRender({source, "-o", dir / "same.kov", "--patterns", test::factoryBank()}).status,
            kExitOk);
  ASSERT_EQ(runRender({source, "--band", "on", "--level", "drums=90", "-o", dir / "band.kov",
                       "--patterns", test::factoryBank()})
                .status,
            kExitOk);
  const std::string plain = readFile(dir / "same.kov");
  const std::string band = readFile(dir / "band.kov");
  // Byte for byte the song, then the band line.
  ASSERT_EQ(band.substr(0, plain.size()), plain);
  // The 90 given for the drums is the only level that leaves 127.
  EXPECT_EQ(band.substr(plain.size()), "BAND,,127,127,90,127,1\r\n");
  // And the song file plays its band; --band off takes it out again.
  ASSERT_EQ(runRender({dir / "band.kov", "--band", "off", "-o", dir / "off.kov", "--patterns",
                       test::factoryBank()})
                .status,
            kExitOk);
  EXPECT_EQ(readFile(dir / "off.kov"), plain);
}

TEST(BandExport, UnusableBandOptionsAreRefused) {
  test::TempFolder dir;
  // The first element spells out its type because nested braces alone give the loop no type to
  // deduce. Among the values, 128 is one past the highest level, and the comma in "bass," leaves
  // an empty part name.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--band", "polka"},
                                              {"--mute", "piano"},
                                              {"--mute", "bass,"},
                                              {"--level", "bass=128"},
                                              {"--level", "bass"},
                                              {"--level", "tuba=3"},
                                              {"--level", "bass=x"},
                                              {"--humanise", "maybe"}}) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    std::vector<std::string> args = {example("two_five_one.kov"), "-o", dir / "x.mid", "--patterns",
                                     test::factoryBank()};
    args.insert(args.end(), bad.begin(), bad.end());
    const auto r = runRender(args);
    EXPECT_EQ(r.status, kExitUsage);
    // The message has to quote the rejected value, so the user can see which option was wrong.
    EXPECT_NE(r.err.find(bad[1]), std::string::npos) << r.err;
  }
  const auto r = runRender({example("two_five_one.kov"), "--band", "polka", "-o", dir / "x.mid",
                            "--patterns", test::factoryBank()});
  // The refusal names the styles there are.
  EXPECT_NE(r.err.find("bossa"), std::string::npos) << r.err;
  // The refused runs in the loop name this same file, so this shows that none of them left output
  // behind.
  EXPECT_FALSE(test::fs::exists(dir / "x.mid"));
}

TEST(BandExport, AChartsStyleChoosesTheBandAndSaysSo) {
  test::TempFolder dir;
  struct Case {
    const char* style;
    const char* band;
  };
  for (const Case& c : {Case{"Bossa Nova", "bossa"}, Case{"Medium Swing", "swing"},
                        Case{"Samba", "samba"}, Case{"Reggae", "reggae"}}) {
    SCOPED_TRACE(c.style);
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // renderer opens it. Each case overwrites the chart of the one before.
    std::ofstream(dir / "song.cho")
        << "{title: Test}\n{meta: style " << c.style << "}\n[C] [Am] [Dm] [G7]\n";
    const auto r = runRender({dir / "song.cho", "--band", "on", "-o", dir / "song.kov",
                              "--patterns", test::factoryBank()});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    // The spaces on both sides make the band's name match only as a separate word.
    EXPECT_NE(r.err.find(std::string(" ") + c.band + " "), std::string::npos) << r.err;
    // Saved as the pattern's style, which plays the same.
    song::Song s;
    ASSERT_TRUE(song::LoadSong(s, dir / "song.kov").ok());
    EXPECT_TRUE(s.band.on);
    EXPECT_EQ(s.band.style, "");
  }
}

}  // namespace
}  // namespace kov::cli
