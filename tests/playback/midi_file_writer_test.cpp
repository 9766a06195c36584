#include "playback/midi/midi_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "playback/midi/short_message.h"

namespace kov::midi {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(MidiFileWriter, WritesFormatZeroWithTempoSignatureEventsAndEnd) {
  MidiFileWriter w;
  w.setTempo(0x07A120);  // 500000 us: 120 per minute
  w.send(0x05C0);        // program 5 at tick 0
  w.setTick(12);
  w.send(shortMessage(0x90, 60, 100));
  w.send(0x5F2599);
  w.setTick(12 + 200);  // a delta that needs two bytes
  w.send(shortMessage(0x80, 60, 0));
  w.setTick(480);

  const std::string track = bytes({
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo
      0x00, 0xC0, 0x05,                                // program change: two bytes
      0x0C, 0x90, 0x3C, 0x64,                          //
      0x00, 0x99, 0x25, 0x5F,                          // a click, released
      0x03, 0x89, 0x25, 0x00,                          // a sixteenth later
      0x81, 0x45, 0x80, 0x3C, 0x00,                    // delta 197
      0x82, 0x0C, 0xFF, 0x2F, 0x00,                    // end of track at 480
  });
  const std::string expected =
      bytes({'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
             1,   0,   12,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<int>(track.size())}) +
      track;
  EXPECT_EQ(w.bytes(), expected);
}

TEST(MidiFileWriter, NameMeterDivisionTempoChangesAndALaterEnd) {
  MidiFileWriter w;
  w.setDivision(8);
  w.setTimeSignature({12, 3, 12});
  w.setTrackName("Tune \xE2\x99\xAA");  // a UTF-8 name is copied byte for byte
  w.setTempo(300000);
  w.send(shortMessage(0x90, 60, 100));
  w.setTick(48);
  w.setTempo(290000);  // the change comes before the messages of its tick
  w.setTempo(280000);  // and a second one at that tick replaces it
  w.send(shortMessage(0x80, 60, 0));
  w.setTick(96);
  w.setTempo(270000);  // after the last message
  w.setEndOfTrack(100);

  const std::string track =
      bytes({0x00, 0xFF, 0x03, 0x08}) + "Tune \xE2\x99\xAA" +
      bytes({
          0x00, 0xFF, 0x58, 0x04, 0x0C, 0x03, 0x0C, 0x08,  // 12/8, a click every eighth
          0x00, 0xFF, 0x51, 0x03, 0x04, 0x93, 0xE0,        // 300000
          0x00, 0x90, 0x3C, 0x64,                          //
          0x30, 0xFF, 0x51, 0x03, 0x04, 0x45, 0xC0,        // 280000 at 48
          0x00, 0x80, 0x3C, 0x00,                          //
          0x30, 0xFF, 0x51, 0x03, 0x04, 0x1E, 0xB0,        // 270000 at 96
          0x04, 0xFF, 0x2F, 0x00,                          // end at 100
      });
  const std::string file = w.bytes();
  EXPECT_EQ(file.substr(12, 2), bytes({0, 8}));
  EXPECT_EQ(file.substr(22), track);
  ASSERT_EQ(w.tempos().size(), 3u);
  EXPECT_EQ(w.tempos()[1].tick, 48u);

  w.setEndOfTrack(50);  // before the last stamp: the end stays at the stamp
  EXPECT_EQ(w.bytes().substr(w.bytes().size() - 4), bytes({0x00, 0xFF, 0x2F, 0x00}));
}

// What a player sends on a release: every voice of the chord, the silent
// key 0 and keys already released included.
TEST(MidiFileWriter, KeepsOnlyTheNoteOffsThatReleaseASoundingNote) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sent;
    std::vector<uint32_t> kept;
  };
  const uint32_t on60 = shortMessage(0x90, 60, 100), off60 = shortMessage(0x80, 60, 0);
  const uint32_t on64 = shortMessage(0x90, 64, 100), off64 = shortMessage(0x80, 64, 0);
  const uint32_t off0 = shortMessage(0x80, 0, 0);
  const Case cases[] = {
      {"nothing sounds yet", {off60, off0}, {}},
      {"a chord with silent voices",
       {on60, on64, off60, off64, off0, off0},
       {on60, on64, off60, off64}},
      {"released twice", {on60, off60, off60}, {on60, off60}},
      {"struck twice, two releases", {on60, on60, off60, off60, off60}, {on60, on60, off60, off60}},
      {"velocity zero releases too",
       {on60, shortMessage(0x90, 60, 0), off60},
       {on60, shortMessage(0x90, 60, 0)}},
      {"each channel on its own", {on60, shortMessage(0x81, 60, 0), off60}, {on60, off60}},
      {"program changes and clicks stay", {0x05C0, 0x5F2599, 0x01C9}, {0x05C0, 0x5F2599, 0x01C9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiFileWriter w;
    for (uint32_t word : c.sent) w.send(word);
    std::vector<uint32_t> kept;
    for (const MidiFileWriter::Event& e : w.events()) kept.push_back(e.word);
    EXPECT_EQ(kept, c.kept);
  }
}

// A click is a Note On on the percussion channel that live play never
// releases; a notation program reads an unreleased note as a fault.
TEST(MidiFileWriter, ReleasesPercussionAndLeavesOutRepeatedPrograms) {
  struct Sent {
    uint32_t tick;
    uint32_t word;
  };
  struct Case {
    const char* what;
    uint32_t length;  // of a percussion note
    std::vector<Sent> sent;
    uint32_t end;  // setEndOfTrack
    std::vector<Sent> kept;
    uint32_t endOfTrack;  // where the file ends
  };
  const uint32_t click = 0x5F2599, clickOff = 0x002589, clickProgram = 0x01C9;
  const uint32_t on60 = shortMessage(0x90, 60, 100), off60 = shortMessage(0x80, 60, 0);
  const Case cases[] = {
      {"each click released after its length, the repeated programs left out",
       3,
       {{0, 0x05C0}, {0, clickProgram}, {0, click}, {12, clickProgram}, {12, click}, {24, 0x05C0}},
       30,
       {{0, 0x05C0}, {0, clickProgram}, {0, click}, {3, clickOff}, {12, click}, {15, clickOff}},
       30},
      {"a program that changes is kept, on each channel apart",
       3,
       {{0, 0x05C0}, {0, 0x05C1}, {4, 0x06C0}, {8, 0x05C0}, {8, 0x05C0}},
       8,
       {{0, 0x05C0}, {0, 0x05C1}, {4, 0x06C0}, {8, 0x05C0}},
       8},
      {"struck again before its release: released as it is struck",
       6,
       {{0, click}, {4, click}},
       0,
       {{0, click}, {4, clickOff}, {4, click}, {10, clickOff}},
       10},
      {"released by the sender first: once only",
       6,
       {{0, click}, {2, clickOff}, {9, 0x5F2699}},
       0,
       {{0, click}, {2, clickOff}, {9, 0x5F2699}, {15, 0x002689}},
       15},
      {"a release due after the last stamp still comes, and the track lasts to it",
       4,
       {{0, on60}, {10, click}, {11, off60}},
       12,
       {{0, on60}, {10, click}, {11, off60}, {14, clickOff}},
       14},
      {"other channels keep their notes as sent",
       3,
       {{0, on60}, {0, shortMessage(0x91, 40, 90)}, {20, off60}},
       20,
       {{0, on60}, {0, shortMessage(0x91, 40, 90)}, {20, off60}},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MidiFileWriter w;
    w.setPercussionLength(c.length);
    for (const Sent& m : c.sent) {
      w.setTick(m.tick);
      w.send(m.word);
    }
    w.setEndOfTrack(c.end);
    // The file read back: running tick and every channel message.
    const std::string file = w.bytes();
    std::vector<Sent> kept;
    uint32_t tick = 0, endOfTrack = 0;
    for (size_t at = 22; at < file.size();) {
      uint32_t delta = 0;
      uint8_t b;
      do {
        b = static_cast<uint8_t>(file[at++]);
        delta = delta << 7 | (b & 0x7F);
      } while (b & 0x80);
      tick += delta;
      const auto status = static_cast<uint8_t>(file[at]);
      if (status == 0xFF) {
        if (static_cast<uint8_t>(file[at + 1]) == 0x2F) endOfTrack = tick;
        at += 3 + static_cast<uint8_t>(file[at + 2]);
        continue;
      }
      const int length = shortMessageLength(status);
      uint32_t word = 0;
      for (int i = 0; i < length; ++i) {
        word |= static_cast<uint32_t>(static_cast<uint8_t>(file[at + static_cast<size_t>(i)]))
                << (8 * i);
      }
      kept.push_back({tick, word});
      at += static_cast<size_t>(length);
    }
    ASSERT_EQ(kept.size(), c.kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].tick, c.kept[i].tick) << i;
      EXPECT_EQ(kept[i].word, c.kept[i].word) << i;
    }
    EXPECT_EQ(endOfTrack, c.endOfTrack);
  }
}

TEST(MidiFileWriter, ADelayedWordIsWrittenWhereItSoundsAndNeverOvertaken) {
  MidiFileWriter w;
  w.setDivision(960);
  w.setTempo(500000);                                // a file tick is 1/1920 s
  w.sendDelayed(shortMessage(0x90, 60, 100), 3000);  // 5.76 ticks late
  w.send(shortMessage(0x90, 62, 90));                // sent after it, sounds before it
  w.setTick(80);
  w.send(shortMessage(0x80, 60, 0));
  w.sendDelayed(shortMessage(0x90, 64, 100), 5000);  // 9.6 ticks late
  // A stop just after: the release and a new program wait for the strike.
  w.send(shortMessage(0x80, 64, 0));
  w.send(0x05C0);

  const std::string track = bytes({
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo
      0x00, 0x90, 0x3E, 0x5A,                          //
      0x06, 0x90, 0x3C, 0x64,                          //
      0x4A, 0x80, 0x3C, 0x00,                          // at 80
      0x0A, 0x90, 0x40, 0x64,                          // at 90
      0x00, 0x80, 0x40, 0x00,                          //
      0x00, 0xC0, 0x05,                                //
      0x00, 0xFF, 0x2F, 0x00,                          // the end at the last word
  });
  const std::string expected =
      bytes({'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
             1,   0x03, 0xC0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<int>(track.size())}) +
      track;
  EXPECT_EQ(w.bytes(), expected);
}

TEST(MidiFileWriter, DropsWhatIsNoChannelMessageAndNeverGoesBack) {
  MidiFileWriter w;
  w.setTick(24);
  w.send(0x3C3C);    // no status byte
  w.send(0xF8);      // system message
  w.send(0x803C90);  // data byte above 127
  w.setTick(10);     // earlier than 24: stays at 24
  w.send(0x643C90);
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].tick, 24u);
  EXPECT_EQ(w.currentTick(), 24u);
}

TEST(MidiFileWriter, SavesThroughTheAtomicWriter) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kov-smf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  MidiFileWriter w;
  w.send(shortMessage(0x90, 60, 1));
  w.setTick(48);
  const std::string path = (dir / "song.mid").string();
  ASSERT_EQ(w.save(path), platform::kOk);
  std::string read;
  ASSERT_EQ(platform::readWholeFile(path, read), platform::kOk);
  EXPECT_EQ(read, w.bytes());
  EXPECT_NE(w.save((dir / "missing" / "song.mid").string()), platform::kOk);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kov::midi
