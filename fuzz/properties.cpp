#include "fuzz/properties.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "harmony/chord_symbol.h"
#include "patterns/pattern_file.h"
#include "platform/error_codes.h"
#include "playback/midi/midi_out_port.h"
#include "playback/note_output.h"
#include "playback/play_order.h"
#include "playback/transport.h"
#include "playback/transport_view.h"
#include "song/markers.h"
#include "song/song_file.h"

namespace kov::fuzz {
namespace {

using platform::kOk;

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// Bytes that are not CP932 are read as U+FFFD, which CP932 cannot hold, so
// a save writes "?" for them: the only change a round trip may make.
std::string afterRoundTrip(std::string text) {
  for (size_t at; (at = text.find(kReplacementChar)) != std::string::npos;) {
    text.replace(at, kReplacementChar.size(), "?");
  }
  return text;
}

bool isReaderCode(platform::ErrorCode code) {
  return code == platform::kInputPastEnd || code == platform::kTypeMismatch ||
         code == platform::kOverflow || code == platform::kInvalidValue;
}

int countLines(std::string_view bytes) {
  int n = 0;
  for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string_view::npos; at += 2) ++n;
  return n;
}

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::string num(long long v) {
  return std::to_string(v);
}

// Names the first difference between two songs.
std::string songDifference(const song::Song& a, const song::Song& b) {
  const song::SongSettings& x = a.settings;
  const song::SongSettings& y = b.settings;
  if (x.title != y.title) return "title \"" + x.title + "\" became \"" + y.title + "\"";
  if (x.countMode != y.countMode)
    return "count mode " + num(x.countMode) + " became " + num(y.countMode);
  if (x.instrument != y.instrument) return "instrument changed";
  if (x.pattern != y.pattern) return "pattern " + num(x.pattern) + " became " + num(y.pattern);
  if (x.tempoIndex != y.tempoIndex) return "tempo row changed";
  if (x.relative != y.relative || x.key != y.key) return "relative flag or key changed";
  if (song::markersOf(x) != song::markersOf(y)) return "markers changed";
  for (int i = 0; i < song::kCells; ++i) {
    if (a.chart.cells[static_cast<size_t>(i)] != b.chart.cells[static_cast<size_t>(i)]) {
      return "cell " + num(i) + " changed";
    }
  }
  if (a.filePath != b.filePath) return "file path changed";
  return {};
}

song::Song applied(const song::SongFileContent& content, const std::vector<int>* list = nullptr) {
  song::Song s;
  song::SongLoadTarget target(s, list);
  song::applySongFile(content, "", target);
  return s;
}

// Where the end mark stands, or what is wrong with the order.
std::string checkOrderShape(const playback::PlayOrder& order, int& endIndex) {
  if (order[0] != playback::kCountBar) return "the play order does not open with a count bar";
  endIndex = -1;
  for (int i = 0; i < playback::kPlayOrderSize; ++i) {
    const uint8_t e = order[i];
    if (e == playback::kEndMark) {
      endIndex = i;
      break;
    }
    if (!playback::isBar(e) && e != playback::kCountBar) {
      return "play order entry " + num(i) + " is " + num(e) + ", neither a bar nor a count bar";
    }
  }
  if (endIndex < 0) return "the play order has no end mark in its 1025 entries";
  return {};
}

}  // namespace

std::string checkSongFile(std::string_view input) {
  song::SongFileContent first;
  const platform::ErrorCode rc = song::parseSongFile(std::string(input), first);
  if (rc != kOk) {
    return isReaderCode(rc)
               ? std::string()
               : "the reader failed with the unexpected code " + num(platform::number(rc));
  }
  if (!song::markersValid(first.markers)) return "accepted markers break the marker rules";
  if (first.instrument < 0 || first.instrument >= song::kInstruments || first.tempoIndex < 0 ||
      first.tempoIndex >= song::kTempoRows || first.key < 0 || first.key > 11) {
    return "accepted a setting that its list cannot select";
  }

  const song::Song a = applied(first);
  const std::string bytes = song::formatSongFile(a);
  if (countLines(bytes) != 292 || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") {
    return "the written file does not have 292 lines ending in CR LF";
  }
  song::SongFileContent second;
  if (const platform::ErrorCode rc2 = song::parseSongFile(bytes, second); rc2 != kOk) {
    return "the file written from an accepted song does not read back (code " +
           num(platform::number(rc2)) + ")";
  }
  if (second.markersReplaced) return "the written markers were replaced when read back";
  song::Song expected = a;
  expected.settings.title = afterRoundTrip(a.settings.title);
  const song::Song b = applied(second);
  if (const std::string d = songDifference(expected, b); !d.empty()) {
    return "saving and loading changed the song: " + d;
  }
  if (song::formatSongFile(b) != bytes) return "writing the song read back gives other bytes";
  return {};
}

std::string checkPatternFile(std::string_view input) {
  patterns::PatternBank bank;
  int slotsRead = -1;
  const platform::ErrorCode rc = patterns::readPatternBank(std::string(input), bank, slotsRead);
  if (rc != kOk) {
    if (!isReaderCode(rc) || rc == platform::kInvalidValue) {
      return "the reader failed with the unexpected code " + num(platform::number(rc));
    }
    if (slotsRead < 0 || slotsRead >= patterns::kSlots) {
      return "a failed read reports " + num(slotsRead) + " complete records";
    }
    for (int s = slotsRead + 1; s < patterns::kSlots; ++s) {
      if (!(bank.slots[static_cast<size_t>(s)] == patterns::BackingPattern{})) {
        return "slot " + num(s) + " after the failing record is not empty";
      }
    }
    return {};
  }
  if (slotsRead != patterns::kSlots)
    return "a complete read reports " + num(slotsRead) + " records";

  std::string bytes;
  if (const platform::ErrorCode wrc = patterns::writePatternBank(bank, bytes); wrc != kOk) {
    return "a bank read from a file cannot be written (code " + num(platform::number(wrc)) + ")";
  }
  if (countLines(bytes) != 2 * patterns::kSlots) return "the written bank does not have 80 lines";
  patterns::PatternBank again;
  int slotsAgain = 0;
  if (const platform::ErrorCode rc2 = patterns::readPatternBank(bytes, again, slotsAgain);
      rc2 != kOk) {
    return "the written bank does not read back (code " + num(platform::number(rc2)) + ")";
  }
  patterns::PatternBank expected = bank;
  for (auto& slot : expected.slots) slot.name = afterRoundTrip(slot.name);
  for (int s = 0; s < patterns::kSlots; ++s) {
    if (!(expected.slots[static_cast<size_t>(s)] == again.slots[static_cast<size_t>(s)])) {
      return "saving and loading changed slot " + num(s);
    }
  }
  std::string bytesAgain;
  patterns::writePatternBank(again, bytesAgain);
  if (bytesAgain != bytes) return "writing the bank read back gives other bytes";
  return {};
}

std::string checkChordSymbol(std::string_view input) {
  std::array<uint8_t, 13> raw{};
  if (!input.empty()) std::memcpy(raw.data(), input.data(), std::min(input.size(), raw.size()));
  harmony::ChordCell cell = harmony::ChordCell::fromBytes(
      {raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7]});
  harmony::Notation notation;
  notation.relative = (raw[8] & 1) != 0;
  notation.sharps = (raw[8] & 2) != 0;
  notation.roman = (raw[8] & 4) != 0;
  uint32_t key = 0;
  std::memcpy(&key, raw.data() + 9, sizeof key);
  notation.key = static_cast<int>(key);

  const std::string text = harmony::ChordSymbol(cell, notation);
  if (text.empty()) return "an empty chord symbol";
  if (text.find(' ') != std::string::npos) return "a blank in the chord symbol \"" + text + "\"";
  if (!validUtf8(text)) return "the chord symbol is not UTF-8";
  const bool rootKnown = cell.root >= 1 && cell.root <= 12;
  if (rootKnown == (text[0] == '?')) return "the root of \"" + text + "\" is named wrongly";
  const bool allKnown = rootKnown && cell.third < 5 && cell.fifth < 3 && cell.seventh < 4 &&
                        cell.ninth < 4 && cell.eleventh < 3 && cell.thirteenth < 3 &&
                        cell.bass <= 12;
  if (allKnown && text.find('?') != std::string::npos) {
    return "a chord of known fields is named \"" + text + "\"";
  }
  return {};
}

std::string checkPlayOrder(std::string_view input) {
  std::array<uint8_t, 12> raw{};
  if (!input.empty()) std::memcpy(raw.data(), input.data(), std::min(input.size(), raw.size()));
  auto field = [&](int i) {
    return static_cast<int16_t>(raw[static_cast<size_t>(2 * i)] |
                                (raw[static_cast<size_t>(2 * i + 1)] << 8));
  };
  const song::Markers m{field(0), field(1), field(2), field(3), field(4), field(5)};
  song::SongSettings settings;
  song::setMarkers(settings, m);

  // Whatever an earlier performance left behind the end mark must not count.
  playback::PlayOrder order;
  order.entries.fill(7);
  playback::BuildPlayOrder(settings, order);
  int endIndex = -1;
  if (std::string shape = checkOrderShape(order, endIndex); !shape.empty()) return shape;
  if (!song::markersValid(m)) return {};

  if (endIndex > 433) return "markers within the rules gave " + num(endIndex + 1) + " entries";
  const int a = m.endBar - 1;
  const int s = m.playFrom - 1;
  const bool wholeSong = s == 0 && m.playTo == m.endBar;
  int countBars = 0;
  for (int i = 0; i < endIndex; ++i) {
    const uint8_t e = order[i];
    if (e == playback::kCountBar) {
      ++countBars;
    } else if (e < s || e > a) {
      return "bar " + num(e + 1) + " lies outside the start and END";
    }
  }
  const int expectedCountBars = wholeSong ? 1 : m.choruses;
  if (countBars != expectedCountBars) {
    return num(countBars) + " count bars where " + num(expectedCountBars) + " were due";
  }
  if (!playback::isBar(order[endIndex - 1])) return "the end mark follows a count bar";
  return {};
}

namespace {

// Watches every word of a performance as it is sent.
class CheckingPort final : public midi::MidiOutPort {
 public:
  void attach(const playback::Transport& transport) { transport_ = &transport; }

  void send(uint32_t word) override {
    ++words;
    if (!failure.empty()) return;
    const auto status = static_cast<uint8_t>(word & 0xFF);
    const auto d1 = static_cast<uint8_t>((word >> 8) & 0xFF);
    const auto d2 = static_cast<uint8_t>((word >> 16) & 0xFF);
    if ((word >> 24) != 0 || d1 >= 0x80 || d2 >= 0x80) return fail("a malformed word", word);
    if (status != 0x80) trailingNoteOffs = 0;
    if (clickPending) {
      clickPending = false;
      if (word != playback::kClickNote)
        return fail("a click program change without its note", word);
      ++clicks;
      return;
    }
    switch (status) {
      case 0xC0:
        if (words != 1) return fail("a program change on channel 1 during the performance", word);
        if (d1 != program || d2 != 0) return fail("the wrong program", word);
        return;
      case 0xC9:
        if (word != playback::kClickProgram) return fail("a stray percussion program", word);
        if (offIndex != 0) return fail("a click inside a release", word);
        clickPending = true;
        return;
      case 0x80:
        if (d2 != 0) return fail("a Note Off with a velocity", word);
        if (d1 != transport_->SoundingChord()[static_cast<size_t>(offIndex)]) {
          return fail("a Note Off for a note the sounding chord does not hold", word);
        }
        offIndex = (offIndex + 1) % 8;
        ++trailingNoteOffs;
        on[d1] = false;
        return;
      case 0x90:
        if (offIndex != 0) return fail("a Note On inside a release", word);
        if (d1 == 0 || d2 == 0) return fail("a Note On for note 0 or with velocity 0", word);
        if (!struck.empty() && d2 != velocity) return fail("one strike with two velocities", word);
        velocity = d2;
        struck.push_back(d1);
        on[d1] = true;
        return;
      default:
        return fail("a message the player never sends", word);
    }
  }

  void fail(const std::string& what, uint32_t word) {
    if (failure.empty()) failure = what + " (word " + num(word) + ", number " + num(words) + ")";
  }

  const playback::Transport* transport_ = nullptr;
  int program = 0;
  long words = 0;
  long clicks = 0;
  int offIndex = 0;
  int trailingNoteOffs = 0;
  bool clickPending = false;
  uint8_t velocity = 0;
  std::vector<uint8_t> struck;  // Note Ons of the tick being played
  std::array<bool, 128> on{};   // notes struck and not released since
  std::string failure;
};

// What a strike must sound: the non-zero notes of the chord now sounding,
// in field order, the root in 60..71 and a bass 1..12 semitones below it.
std::string checkStrike(const std::vector<uint8_t>& struck, const playback::VoicedChord& chord) {
  std::vector<uint8_t> expected;
  for (uint8_t n : chord) {
    if (n != 0) expected.push_back(n);
  }
  if (struck != expected) return "the notes struck are not the sounding chord";
  const int root = chord[playback::kRootNote];
  if (root < 60 || root > 71) return "a chord struck with the root note " + num(root);
  const int bass = chord[playback::kBassNote];
  if (bass != 0 && (bass >= root || bass < root - 12)) return "a bass note not below the root";
  return {};
}

}  // namespace

std::string checkPerformance(std::string_view input) {
  const size_t cut = input.find(kBankSeparator);
  const std::string_view songBytes = input.substr(0, cut);
  const std::string_view bankBytes = cut == std::string_view::npos
                                         ? std::string_view()
                                         : input.substr(cut + kBankSeparator.size());

  patterns::PatternBank bank;
  int slotsRead = 0;
  patterns::readPatternBank(std::string(bankBytes), bank, slotsRead);
  // The pattern list as LoadPatternBank leaves it.
  const std::vector<int> list = patterns::listedSlots(bank, slotsRead);
  bank.slots[0].name = patterns::kNoBackingName;

  song::SongFileContent content;
  if (song::parseSongFile(std::string(songBytes), content) != kOk) return {};
  const song::Song song = applied(content, &list);

  CheckingPort port;
  port.program = song.settings.instrument;
  playback::StoredTransportView view;
  playback::Transport transport(song, bank, port, view);
  port.attach(transport);

  bool anyChord = false;
  for (int i = (song.settings.playFrom - 1) * 4; i < song.settings.playTo * 4; ++i) {
    anyChord = anyChord || !song.chart.cells[static_cast<size_t>(i)].empty();
  }
  const playback::StartClick started = transport.clickStart(0);
  if (started == playback::StartClick::kNoChord) {
    if (anyChord) return "a play range holding a chord was refused";
    if (port.words != 0 || view.locked || transport.running())
      return "a refused start did something";
    return {};
  }
  if (started != playback::StartClick::kStarted) return "an idle start did not start";
  if (!anyChord) return "a play range without a chord was played";
  if (port.words != 1) return "the start sent more than the program change";

  int endIndex = -1;
  if (std::string shape = checkOrderShape(transport.playOrder(), endIndex); !shape.empty()) {
    return shape;
  }

  constexpr long kTickCap = static_cast<long>(playback::kPlayOrderSize) * playback::kTicksPerBar;
  long ticks = 0;
  while (transport.running()) {
    if (ticks >= kTickCap) return "the performance did not end within " + num(kTickCap) + " ticks";
    if (!view.locked || view.startCaption != playback::kStopCaption) {
      return "the window is not locked during the performance";
    }
    const int tick = transport.tick();
    const uint8_t entry = transport.entry();
    const bool clicksAllowed = entry == playback::kCountBar || transport.clickAll();
    const long clicksBefore = port.clicks;

    transport.PlayTick();
    ++ticks;

    if (!port.failure.empty()) return port.failure + " at tick " + num(ticks);
    if (port.clickPending) return "a click program change without its note";
    if (port.clicks != clicksBefore) {
      const int interval = transport.clickInterval();
      if (!clicksAllowed) return "a click outside a count bar with clicks for count bars only";
      if (port.clicks != clicksBefore + 1 || interval <= 0 || tick % interval != 0) {
        return "a click off the click grid";
      }
    }
    if (!port.struck.empty()) {
      if (std::string strike = checkStrike(port.struck, transport.SoundingChord());
          !strike.empty()) {
        return strike + " at tick " + num(ticks);
      }
      port.struck.clear();
    }
    if (transport.litCell() < 0 || transport.litCell() >= playback::kPageCells) {
      return "the lit cell is outside the page";
    }
  }

  if (ticks != static_cast<long>(endIndex) * playback::kTicksPerBar) {
    return num(ticks) + " ticks for " + num(endIndex) + " entries before the end mark";
  }
  if (port.offIndex != 0 || port.trailingNoteOffs < 8) {
    return "the performance does not end with the release of the sounding chord";
  }
  for (int n = 1; n < 128; ++n) {
    if (port.on[static_cast<size_t>(n)]) return "note " + num(n) + " is left sounding";
  }
  if (view.locked || view.startCaption != playback::kStartCaption) {
    return "the window is not unlocked after the performance";
  }
  for (uint32_t colour : view.cellColours) {
    if (colour != playback::kUnlitCellColour) return "a cell stays lit after the performance";
  }
  for (const std::string& text : view.strip) {
    if (text.find(' ') != std::string::npos) return "a blank in the chord strip";
  }
  return {};
}

}  // namespace kov::fuzz
