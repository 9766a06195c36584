#include "charts/musicxml/musicxml_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "charts/chord_name.h"
#include "charts/musicxml/musicxml_score.h"
#include "charts/musicxml/mxl_archive.h"
#include "harmony/chord_symbol.h"

namespace kov::charts {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KOV_TEST_DATA_DIR) + "/musicxml/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

// The chords of a bar as "symbol@tick" words.
std::string chordsOf(const Bar& bar) {
  std::string s;
  for (const Chord& c : bar.chords) {
    if (!s.empty()) s += ' ';
    harmony::Notation n;
    n.relative = c.roman;  // degrees in Roman numerals
    s += harmony::ChordSymbol(c.cell, n) + "@" + std::to_string(c.at);
  }
  return s;
}

bool hasWarning(const ReadResult& r, int bar, const std::string& part) {
  for (const Warning& w : r.warnings) {
    if (w.bar == bar && w.text.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string allWarnings(const ReadResult& r) {
  std::string s;
  for (const Warning& w : r.warnings) s += describe(w) + "\n";
  return s;
}

// A partwise score around the content of its measures.
std::string score(const std::string& measures, const std::string& head = "") {
  return "<?xml version=\"1.0\"?><score-partwise>" + head +
         "<part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">" + measures +
         "</part></score-partwise>";
}

std::string harmony(const std::string& step, const std::string& kind,
                    const std::string& extra = "") {
  return "<harmony><root><root-step>" + step + "</root-step></root><kind>" + kind + "</kind>" +
         extra + "</harmony>";
}

const std::string kWholeRest = "<note><rest/><duration>4</duration></note>";

TEST(MusicXmlReader, PositionsFollowDivisionsVoicesAndOffsets) {
  const ReadResult r = readMusicXml(fixture("positions.musicxml"));
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.songs.size(), 1u);
  const LeadSheet& s = r.songs[0];
  ASSERT_EQ(s.bars.size(), 3u);
  EXPECT_EQ(chordsOf(s.bars[0]), "C@0 F@12 G7@30 Bb@36");
  EXPECT_EQ(chordsOf(s.bars[1]), "Dm7@0 G7@4 CM7@24");
  EXPECT_EQ(chordsOf(s.bars[2]), "Am@2");
  EXPECT_TRUE(hasWarning(r, 3, "Am is moved to the nearest twelfth")) << allWarnings(r);
  EXPECT_TRUE(hasWarning(r, 3, "Em lies past the end of the bar")) << allWarnings(r);
  EXPECT_EQ(r.warnings.size(), 2u) << allWarnings(r);
  EXPECT_EQ(s.bars[1].chords[2].text, "C^7");
}

TEST(MusicXmlReader, FormMarksKeyTempoAndTitle) {
  const ReadResult r = readMusicXml(fixture("form.musicxml"));
  ASSERT_TRUE(r.ok()) << r.error;
  const LeadSheet& s = r.songs[0];
  EXPECT_EQ(s.title, "Form & Function");
  EXPECT_EQ(s.composer, "A. Writer");
  EXPECT_EQ(s.key, 0);
  EXPECT_TRUE(s.minorKey);
  EXPECT_EQ(s.tempo, 96);
  EXPECT_EQ(s.time, (TimeSignature{4, 4}));
  ASSERT_EQ(s.bars.size(), 10u);
  const std::vector<Bar>& b = s.bars;
  EXPECT_EQ(b[0].section, "Intro");
  EXPECT_EQ(b[0].sectionKind, SectionKind::Intro);
  EXPECT_TRUE(b[1].repeatStart);
  EXPECT_TRUE(b[1].segno);
  EXPECT_EQ(b[1].section, "A");
  EXPECT_EQ(b[2].endings, std::vector<int>{1});
  EXPECT_EQ(chordsOf(b[2]), "G7(-9)@0");
  EXPECT_EQ(b[3].endings, std::vector<int>{1});
  EXPECT_EQ(b[3].repeatEnd, 3);
  EXPECT_EQ(b[4].endings, (std::vector<int>{2, 3}));
  EXPECT_EQ(b[4].time, (TimeSignature{3, 4}));
  EXPECT_EQ(b[5].endings, (std::vector<int>{2, 3}));
  EXPECT_TRUE(b[5].toCoda);
  EXPECT_TRUE(b[6].endings.empty());
  EXPECT_EQ(b[6].time, (TimeSignature{4, 4}));
  EXPECT_TRUE(b[6].fine);
  EXPECT_EQ(b[7].jump, Jump::DalSegno);
  EXPECT_EQ(b[7].jumpTarget, JumpTarget::Coda);
  EXPECT_TRUE(b[8].coda);
  EXPECT_EQ(b[8].section, "Coda");
  EXPECT_TRUE(b[9].chords.empty());
  EXPECT_TRUE(hasWarning(r, 10, "N.C.")) << allWarnings(r);
  EXPECT_TRUE(hasWarning(r, 0, "Guitar are left out")) << allWarnings(r);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9})
    EXPECT_EQ(b[static_cast<size_t>(i)].jump, Jump::None) << i;
}

TEST(MusicXmlReader, JumpsWrittenOnlyAsWordsAndSigns) {
  const std::string words =
      "<direction><direction-type><words>D.C. al Fine</words></direction-type></direction>";
  const std::string coda = "<direction><direction-type><coda/></direction-type></direction>";
  const ReadResult r = readMusicXml(
      score("<measure number=\"1\">" + harmony("C", "major") + kWholeRest + coda + "</measure>" +
            "<measure number=\"2\">" +
            "<direction><direction-type><words>Fine</words></direction-type></direction>" +
            kWholeRest + "</measure>" + "<measure number=\"3\">" + kWholeRest + words +
            "</measure>" + "<measure number=\"4\">" + coda + kWholeRest + "</measure>"));
  ASSERT_TRUE(r.ok()) << r.error;
  const std::vector<Bar>& b = r.songs[0].bars;
  ASSERT_EQ(b.size(), 4u);
  // Two coda signs and nothing to tell them apart: the first is the jump.
  EXPECT_TRUE(b[0].toCoda);
  EXPECT_FALSE(b[0].coda);
  EXPECT_TRUE(b[1].fine);
  EXPECT_EQ(b[2].jump, Jump::DaCapo);
  EXPECT_EQ(b[2].jumpTarget, JumpTarget::Fine);
  EXPECT_TRUE(b[3].coda);
}

TEST(MusicXmlReader, TimewiseScoreReadsLikePartwise) {
  const std::string timewise =
      "<score-timewise><part-list><score-part id=\"P1\"/></part-list>"
      "<measure number=\"1\"><part id=\"P1\"><attributes><divisions>1</divisions>"
      "<time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
      harmony("E", "minor") + "<note><rest/><duration>2</duration></note>" +
      harmony("B", "dominant") + "<note><rest/><duration>1</duration></note></part></measure>" +
      "<measure number=\"2\"><part id=\"P1\">" + harmony("E", "minor") +
      "<note><rest/><duration>3</duration></note></part></measure></score-timewise>";
  const ReadResult r = readMusicXml(timewise);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.songs[0].bars.size(), 2u);
  EXPECT_EQ(r.songs[0].time, (TimeSignature{3, 4}));
  EXPECT_EQ(chordsOf(r.songs[0].bars[0]), "Em@0 B7@24");
  EXPECT_EQ(chordsOf(r.songs[0].bars[1]), "Em@0");
}

TEST(MusicXmlReader, NumeralsOtherKindsPickupsAndKeyChanges) {
  const std::string key =
      "<attributes><divisions>1</divisions><key><fifths>2</fifths></key>"
      "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>";
  const std::string numeral =
      "<harmony><numeral><numeral-root>5</numeral-root></numeral><kind>dominant</kind></harmony>"
      "<note><rest/><duration>2</duration></note>"
      "<harmony><numeral><numeral-root>7</numeral-root><numeral-alter>-1</numeral-alter>"
      "<numeral-key><numeral-fifths>-1</numeral-fifths><numeral-mode>major</numeral-mode>"
      "</numeral-key></numeral><kind>major</kind></harmony>"
      "<note><rest/><duration>2</duration></note>";
  const ReadResult r = readMusicXml(score(
      "<measure number=\"0\" implicit=\"yes\">" + key +
      "<note><rest/><duration>1</duration></note></measure>"
      "<measure number=\"1\">" +
      numeral +
      "</measure>"
      "<measure number=\"2\"><attributes><key><fifths>0</fifths></key></attributes>" +
      harmony("C", "other", "") +
      "<harmony><root><root-step>F</root-step></root><kind text=\"7alt\">other</kind></harmony>" +
      kWholeRest + "</measure>"));
  ASSERT_TRUE(r.ok()) << r.error;
  const LeadSheet& s = r.songs[0];
  EXPECT_EQ(s.key, 2);
  ASSERT_EQ(s.bars.size(), 2u);
  EXPECT_TRUE(hasWarning(r, 1, "short bar 0 without chords is left out")) << allWarnings(r);
  // Degrees count from the song's key, D: V is A; bVII of F is Eb, a minor
  // second above D.
  EXPECT_EQ(chordsOf(s.bars[0]), "Ⅴ7@0 Ⅱb@24");
  EXPECT_FALSE(s.bars[1].chords[0].roman);
  EXPECT_TRUE(hasWarning(r, 3, "the key changes")) << allWarnings(r);
  // "other" with a text is read from the text; two chords at one place keep the first.
  EXPECT_EQ(chordsOf(s.bars[1]), "C@0");
  EXPECT_TRUE(hasWarning(r, 3, "C(other) became C")) << allWarnings(r);
  EXPECT_TRUE(hasWarning(r, 3, "two chords at one place: F7alt")) << allWarnings(r);
}

TEST(MusicXmlReader, InexactChordsAreReportedWithWhatTheyBecame) {
  const ReadResult r = readMusicXml(
      score("<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
            harmony("D", "diminished-seventh") + "<note><rest/><duration>2</duration></note>" +
            harmony("E", "power") + "<note><rest/><duration>2</duration></note></measure>"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(chordsOf(r.songs[0].bars[0]), "Ddim@0 E@24");
  // The dim cell is the diminished seventh: no word about it.
  EXPECT_FALSE(hasWarning(r, 1, "Ddim7")) << allWarnings(r);
  EXPECT_TRUE(hasWarning(r, 1, "E5 became E")) << allWarnings(r);
}

// Makes a zip archive in memory from (name, content) entries.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : entries) {
    zip_file_add(za, name.c_str(), zip_source_buffer(za, content.data(), content.size(), 0), 0);
  }
  zip_close(za);
  zip_stat_t st;
  zip_source_stat(src, &st);
  std::string bytes(st.size, '\0');
  zip_source_open(src);
  zip_source_read(src, bytes.data(), st.size);
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&error);
  return bytes;
}

TEST(MusicXmlReader, CompressedScores) {
  const std::string xml = fixture("positions.musicxml");
  std::string mxl;
  std::string message;
  ASSERT_TRUE(packMxlScore(xml, mxl, message)) << message;
  EXPECT_TRUE(looksLikeZip(mxl));
  const ReadResult packed = readMusicXml(mxl);
  ASSERT_TRUE(packed.ok()) << packed.error;
  EXPECT_EQ(packed.songs, readMusicXml(xml).songs);

  // The container names the score; without one the first score entry is taken.
  const std::string container =
      "<container><rootfiles><rootfile full-path=\"music/song.xml\"/></rootfiles></container>";
  const ReadResult named = readMusicXml(zipOf({{"META-INF/container.xml", container},
                                               {"music/other.xml", "<x/>"},
                                               {"music/song.xml", xml}}));
  ASSERT_TRUE(named.ok()) << named.error;
  EXPECT_EQ(named.songs, packed.songs);
  const ReadResult bare = readMusicXml(zipOf({{"readme.txt", "hi"}, {"song.musicxml", xml}}));
  ASSERT_TRUE(bare.ok()) << bare.error;
  EXPECT_EQ(bare.songs, packed.songs);
}

TEST(MusicXmlReader, BadInputEndsWithAClearError) {
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<score-partwise><work><work-title>&lol3;</work-title></work></score-partwise>";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY x SYSTEM "
      "\"file:///etc/passwd\">]><score-partwise><work><work-title>&x;</work-title></work>"
      "</score-partwise>";
  const std::string container =
      "<container><rootfiles><rootfile full-path=\"gone.xml\"/></rootfiles></container>";
  // 17 MiB of blanks packs into a few kilobytes: the archive is small, its score is not.
  std::string bombArchive;
  std::string message;
  ASSERT_TRUE(packMxlScore(std::string(17u << 20, ' '), bombArchive, message));
  ASSERT_LT(bombArchive.size(), 100000u);

  // An entry whose own header gives another checksum than the archive's
  // directory: the byte at 14 is the first of the checksum in the header.
  std::string wrongSum =
      zipOf({{"song.musicxml", score("<measure>" + harmony("C", "major") + "</measure>")}});
  wrongSum[14] = static_cast<char>(wrongSum[14] ^ 0x5A);

  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not well-formed XML"},
      {"not XML", "C | F | G7 | C |", "not well-formed XML"},
      {"unclosed", "<score-partwise><part>", "not well-formed XML"},
      {"another document", "<html><body/></html>", "not a MusicXML score (the document is <html>)"},
      {"opus", "<opus/>", "opus"},
      {"no chords", score("<measure number=\"1\">" + kWholeRest + "</measure>"),
       "no chord symbols"},
      {"only N.C.", score("<measure>" + harmony("C", "none") + "</measure>"),
       "no chord the chart can hold"},
      {"entity bomb", bomb, "entities"},
      {"external entity", external, "entities"},
      {"broken zip", std::string("PK\x03\x04", 4) + std::string(100, 'x'),
       "not a usable zip archive"},
      {"score missing", zipOf({{"META-INF/container.xml", container}}), "gone.xml"},
      {"no score in zip", zipOf({{"a.txt", "text"}}), "holds no MusicXML score"},
      {"zip bomb", bombArchive, "unpacks to more than 16 MiB"},
      {"large container",
       zipOf({{"META-INF/container.xml", std::string(70000, ' ')}, {"a.musicxml", "<x/>"}}),
       "unpacks to more than 64 KiB"},
      {"wrong checksum", wrongSum, "not a usable zip archive"},
  };
  for (const Case& c : cases) {
    const ReadResult r = readMusicXml(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.songs.empty()) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

// Notation programs also write UTF-16 with a byte order mark, and Latin-1
// declared in the XML declaration; titles arrive as UTF-8 either way.
TEST(MusicXmlReader, OtherEncodingsAreConverted) {
  const std::string body =
      "<score-partwise><work><work-title>TITLE</work-title></work>"
      "<part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
      "<measure>" +
      harmony("A", "minor") + "</measure></part></score-partwise>";
  auto with = [&](const std::string& title) {
    std::string s = body;
    return s.replace(s.find("TITLE"), 5, title);
  };
  std::string utf16 = "\xFF\xFE";  // little endian, every character of the text below 0x100
  for (char c : "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + with("Caf\xE9")) {
    utf16 += c;
    utf16 += '\0';
  }
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + with("Caf\xE9");
  for (const std::string& bytes : {utf16, latin1}) {
    const ReadResult r = readMusicXml(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.songs[0].title, "Café");
    EXPECT_EQ(chordsOf(r.songs[0].bars[0]), "Am@0");
  }
}

TEST(MusicXmlReader, PublicDoctypeIsAcceptedWithoutLoading) {
  // The usual declaration names the DTD by address; nothing is fetched.
  const std::string xml =
      "<?xml version=\"1.0\"?><!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 "
      "Partwise//EN\" \"http://127.0.0.1:9/partwise.dtd\">" +
      score("<measure>" + harmony("G", "minor") + kWholeRest + "</measure>").substr(21);
  const ReadResult r = readMusicXml(xml);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(chordsOf(r.songs[0].bars[0]), "Gm@0");
}

}  // namespace
}  // namespace kov::charts
