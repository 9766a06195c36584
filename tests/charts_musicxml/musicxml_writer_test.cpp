#include "charts/musicxml/musicxml_writer.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <random>

#include "charts/chord_name.h"
#include "charts/fitter.h"
#include "charts/musicxml/musicxml_reader.h"

namespace kov::charts {
namespace {

using harmony::ChordCell;

// A cell the entry panel can make, in the canonical form a reader gives back.
ChordCell randomCell(std::mt19937& rng) {
  auto pick = [&](int n) {
    return static_cast<uint8_t>(std::uniform_int_distribution<>(0, n - 1)(rng));
  };
  ChordCell c{
      static_cast<uint8_t>(pick(12) + 1), pick(5), pick(3), pick(4), pick(4), pick(3), pick(3), 0};
  if (pick(3) == 0) c.bass = static_cast<uint8_t>(pick(12) + 1);
  return canonicalCell(c);
}

LeadSheet randomSheet(std::mt19937& rng) {
  auto chance = [&](int inN) { return std::uniform_int_distribution<>(0, inN - 1)(rng) == 0; };
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };
  static const char* kTitles[] = {"", "Blue & Green", "<Intro> \"quoted\"", "枯葉", "A'B"};
  static const char* kStyles[] = {"", "Medium Swing", "Bossa Nova", "Pattern 23"};
  static const char* kSections[] = {"Intro", "A", "B", "Verse 2", "Ending"};
  static const TimeSignature kMeters[] = {{4, 4}, {3, 4}, {6, 8}, {2, 2}, {12, 8}};
  LeadSheet s;
  s.title = kTitles[between(0, 4)];
  s.composer = chance(2) ? "Someone" : "";
  s.style = kStyles[between(0, 3)];
  if (!chance(5)) {
    s.key = between(0, 11);
    s.minorKey = chance(3);
  }
  if (!chance(5)) s.tempo = between(40, 300);
  s.time = kMeters[between(0, 4)];
  TimeSignature meter = s.time;
  const bool roman = chance(3);  // a song in degrees: every chord is one
  const int bars = between(1, 40);
  std::vector<int> endings;
  for (int i = 0; i < bars; ++i) {
    Bar bar;
    if (i > 0 && chance(8)) {
      const TimeSignature next = kMeters[between(0, 4)];
      if (next != meter) bar.time = next;
      meter = next;
    }
    // Chords at distinct ticks of the bar, in order.
    const int ticks = meter.barTicks();
    for (int at = 0; at < ticks; at += between(1, ticks)) {
      if (!chance(4)) bar.chords.push_back({randomCell(rng), at, "", roman});
    }
    if (chance(6)) {
      bar.section = kSections[between(0, 4)];
      bar.sectionKind = bar.section == "Intro"    ? SectionKind::Intro
                        : bar.section == "Ending" ? SectionKind::Ending
                                                  : SectionKind::Plain;
    }
    bar.repeatStart = chance(6);
    if (chance(6)) bar.repeatEnd = between(2, 4);
    if (chance(5)) endings = chance(2) ? std::vector<int>{1} : std::vector<int>{2, 3};
    if (chance(3)) endings.clear();
    bar.endings = endings;
    bar.segno = chance(10);
    bar.coda = chance(10);
    bar.toCoda = chance(10);
    bar.fine = chance(10);
    if (chance(8)) {
      bar.jump = chance(2) ? Jump::DaCapo : Jump::DalSegno;
      bar.jumpTarget = static_cast<JumpTarget>(between(0, 2));
    }
    s.bars.push_back(std::move(bar));
  }
  return s;
}

LeadSheet withoutSourceTexts(LeadSheet s) {
  for (Bar& bar : s.bars) {
    for (Chord& c : bar.chords) c.text.clear();
  }
  return s;
}

TEST(MusicXmlWriter, RandomSheetsReadBackTheSame) {
  std::mt19937 rng(18);
  for (int round = 0; round < 100; ++round) {
    const LeadSheet sheet = randomSheet(rng);
    const std::string xml = writeMusicXml(sheet);
    const ReadResult r = readMusicXml(xml);
    ASSERT_TRUE(r.ok()) << r.error << "\n" << xml;
    ASSERT_EQ(r.songs.size(), 1u);
    EXPECT_TRUE(r.warnings.empty()) << describe(r.warnings[0]);
    ASSERT_EQ(withoutSourceTexts(r.songs[0]), sheet) << "round " << round << "\n" << xml;

    std::string mxl;
    std::string error;
    ASSERT_TRUE(writeMxl(sheet, mxl, error)) << error;
    const ReadResult packed = readMusicXml(mxl);
    ASSERT_TRUE(packed.ok()) << packed.error;
    ASSERT_EQ(withoutSourceTexts(packed.songs[0]), sheet);
  }
}

// What a notation program needs to lay the score out: one part that the
// part list names, every measure filled exactly by its notes, each harmony
// with its root before its kind.
TEST(MusicXmlWriter, MeasuresAreFullAndThePartIsListed) {
  LeadSheet s;
  s.title = "Check";
  s.key = 7;
  s.tempo = 132;
  s.time = {4, 4};
  Bar a;
  a.chords = {{ChordCell{8, 0, 0, 1, 2, 0, 0, 0}, 0, ""},
              {ChordCell{1, 0, 0, 2, 0, 0, 0, 5}, 30, ""}};
  Bar b;
  b.time = TimeSignature{6, 8};
  b.chords = {{ChordCell{3, 1, 0, 1, 0, 0, 0, 0}, 18, "", false}};
  Bar empty;
  s.bars = {a, b, empty};
  const std::string xml = writeMusicXml(s);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  const pugi::xml_node root = doc.child("score-partwise");
  ASSERT_TRUE(root);
  const std::string id = root.child("part-list").child("score-part").attribute("id").value();
  EXPECT_FALSE(id.empty());
  ASSERT_EQ(std::string(root.child("part").attribute("id").value()), id);
  EXPECT_FALSE(root.child("part").next_sibling("part"));

  pugi::xml_document none;
  ASSERT_TRUE(none.load_string(writeMusicXml(LeadSheet{}).c_str()));
  EXPECT_EQ(none.child("score-partwise")
                .child("part")
                .child("measure")
                .child("note")
                .child("duration")
                .text()
                .as_int(),
            12);

  const int expectedTicks[] = {48, 36, 36};
  int index = 0;
  int harmonies = 0;
  for (pugi::xml_node m = root.child("part").child("measure"); m; m = m.next_sibling("measure")) {
    ASSERT_LT(index, 3);
    int ticks = 0;
    for (pugi::xml_node n = m.child("note"); n; n = n.next_sibling("note")) {
      ticks += n.child("duration").text().as_int();
      EXPECT_STREQ(n.child("notehead").child_value(), "slash");
    }
    EXPECT_EQ(ticks, expectedTicks[index]) << "measure " << index + 1;
    for (pugi::xml_node h = m.child("harmony"); h; h = h.next_sibling("harmony")) {
      EXPECT_STREQ(h.first_child().name(), "root");
      EXPECT_STREQ(h.first_child().next_sibling().name(), "kind");
      ++harmonies;
    }
    ++index;
  }
  EXPECT_EQ(index, 3);
  EXPECT_EQ(harmonies, 3);
  // G major has one sharp; the tempo is stated for the player and shown.
  EXPECT_EQ(root.child("part")
                .child("measure")
                .child("attributes")
                .child("key")
                .child("fifths")
                .text()
                .as_int(),
            1);
  EXPECT_NE(xml.find("<sound tempo=\"132\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<kind text=\"7(-9)\">dominant</kind>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<bass-step>E</bass-step>"), std::string::npos);
}

// The part names its instrument, and the slash notes take the key
// signature's B: a flat key puts no natural sign on any bar.
TEST(MusicXmlWriter, ThePartHasAnInstrumentAndTheSlashesFollowTheKey) {
  struct Case {
    int key;
    bool minor;
    int alter;  // of the slashes' B
  };
  const Case cases[] = {{5, false, -1},  {2, true, -1},  {0, false, 0}, {7, false, 0},
                        {10, false, -1}, {1, false, -1}, {5, true, -1}, {11, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.minor ? "m" : ""));
    LeadSheet s;
    s.key = c.key;
    s.minorKey = c.minor;
    Bar bar;
    bar.chords = {{ChordCell{1, 0, 0, 0, 0, 0, 0, 0}, 0, ""}};
    s.bars = {bar, bar};
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(writeMusicXml(s).c_str()));
    const pugi::xml_node root = doc.child("score-partwise");
    const pugi::xml_node part = root.child("part-list").child("score-part");
    const std::string instrument = part.child("score-instrument").attribute("id").value();
    EXPECT_FALSE(instrument.empty());
    EXPECT_FALSE(
        std::string(part.child("score-instrument").child_value("instrument-name")).empty());
    EXPECT_EQ(std::string(part.child("midi-instrument").attribute("id").value()), instrument);
    EXPECT_EQ(part.child("midi-instrument").child("midi-program").text().as_int(), 1);
    int notes = 0;
    for (pugi::xml_node m = root.child("part").child("measure"); m; m = m.next_sibling("measure")) {
      for (pugi::xml_node n = m.child("note"); n; n = n.next_sibling("note")) {
        EXPECT_EQ(n.child("pitch").child("alter").text().as_int(), c.alter);
        EXPECT_FALSE(n.child("accidental"));
        ++notes;
      }
    }
    EXPECT_GT(notes, 0);
  }
}

// "D.C. al 3rd Ending" goes out in the words of its jump and comes back as
// the same jump: from the first ending on straight to the third, and the end.
TEST(MusicXmlWriter, AJumpToANamedEndingComesBack) {
  const ChordCell chords[] = {{1, 0, 0, 0, 0, 0, 0, 0},  {3, 0, 0, 0, 0, 0, 0, 0},
                              {5, 0, 0, 0, 0, 0, 0, 0},  {8, 0, 0, 0, 0, 0, 0, 0},
                              {10, 0, 0, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0, 0, 0}};
  LeadSheet s;
  for (const ChordCell& c : chords) {
    Bar bar;
    bar.chords = {{c, 0, ""}};
    s.bars.push_back(bar);
  }
  s.bars[0].repeatStart = true;
  s.bars[1].endings = {1};
  s.bars[1].repeatEnd = 2;
  s.bars[2].endings = {2};
  s.bars[4].jump = Jump::DaCapo;
  s.bars[4].jumpTarget = JumpTarget::Ending;
  s.bars[4].jumpEnding = 3;
  s.bars[5].endings = {3};
  const std::string xml = writeMusicXml(s);
  EXPECT_NE(xml.find("D.C. al 3rd Ending"), std::string::npos) << xml;
  const ReadResult back = readMusicXml(xml);
  ASSERT_TRUE(back.ok()) << back.error;
  const Bar& jump = back.songs.at(0).bars.at(4);
  EXPECT_EQ(jump.jump, Jump::DaCapo);
  EXPECT_EQ(jump.jumpTarget, JumpTarget::Ending);
  EXPECT_EQ(jump.jumpEnding, 3);
  Warnings warnings;
  EXPECT_EQ(unrollBars(back.songs[0], warnings), (std::vector<int>{0, 1, 0, 2, 3, 4, 0, 5}));
}

// A score marks degrees for the whole song, so a sheet that mixes degrees
// with letter names is written in letters: each degree, its bass too, as the
// letter it has in the key, and no degree mark.
TEST(MusicXmlWriter, DegreesBesideLetterNamesAreWrittenAsTheirLetters) {
  LeadSheet s;
  s.key = 2;  // D
  s.bars.resize(2);
  // V7/VII (A7/C#) and IVm (Gm), then C written as a letter.
  s.bars[0].chords = {{ChordCell{8, 0, 0, 1, 0, 0, 0, 12}, 0, "", true},
                      {ChordCell{6, 1, 0, 0, 0, 0, 0, 0}, 24, "", true}};
  s.bars[1].chords = {{ChordCell{1, 0, 0, 0, 0, 0, 0, 0}, 0, "", false}};
  const std::string xml = writeMusicXml(s);
  EXPECT_EQ(xml.find("kov-relative"), std::string::npos) << xml;
  const ReadResult r = readMusicXml(xml);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.warnings.empty()) << describe(r.warnings[0]);
  LeadSheet letters = s;
  letters.bars[0].chords = {{ChordCell{10, 0, 0, 1, 0, 0, 0, 2}, 0, "", false},
                            {ChordCell{8, 1, 0, 0, 0, 0, 0, 0}, 24, "", false}};
  EXPECT_EQ(withoutSourceTexts(r.songs[0]), letters) << xml;

  // The same degrees alone keep the mark and read back as degrees.
  s.bars.pop_back();
  const ReadResult alone = readMusicXml(writeMusicXml(s));
  ASSERT_TRUE(alone.ok()) << alone.error;
  EXPECT_EQ(withoutSourceTexts(alone.songs[0]), s);
}

TEST(MusicXmlWriter, MxlStartsWithTheStoredMimetype) {
  LeadSheet s;
  s.bars.resize(1);
  s.bars[0].chords = {{ChordCell{1, 0, 0, 0, 0, 0, 0, 0}, 0, "", false}};
  std::string mxl;
  std::string error;
  ASSERT_TRUE(writeMxl(s, mxl, error)) << error;
  // The first local header: name at offset 30, then the content, uncompressed.
  ASSERT_GT(mxl.size(), 80u);
  EXPECT_EQ(mxl.substr(30, 8), "mimetype");
  EXPECT_NE(mxl.find("application/vnd.recordare.musicxml"), std::string::npos);
  EXPECT_EQ(mxl[8], '\0');  // compression method 0: stored
  std::string again;
  ASSERT_TRUE(writeMxl(s, again, error));
  EXPECT_EQ(again, mxl);  // the same sheet gives the same bytes
}

}  // namespace
}  // namespace kov::charts
