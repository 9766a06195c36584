#include "playback/midi/midi_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/text_file.h"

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
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
      0x00, 0xC0, 0x05,                                // program change: two bytes
      0x0C, 0x90, 0x3C, 0x64,                          //
      0x00, 0x99, 0x25, 0x5F,                          //
      0x81, 0x48, 0x80, 0x3C, 0x00,                    // delta 200
      0x82, 0x0C, 0xFF, 0x2F, 0x00,                    // end of track at 480
  });
  const std::string expected =
      bytes({'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
             1,   0,   12,  'M', 'T', 'r', 'k', 0, 0, 0, static_cast<int>(track.size())}) +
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
  w.send(0x3C80);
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
  ASSERT_EQ(w.save(path), 0);
  std::string read;
  ASSERT_EQ(platform::readWholeFile(path, read), 0);
  EXPECT_EQ(read, w.bytes());
  EXPECT_NE(w.save((dir / "missing" / "song.mid").string()), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kov::midi
