#include "playback/voicing.h"

#include <algorithm>

namespace kov::playback {
namespace {

int pitchClass(int value) {
  return ((value % 12) + 12) % 12;
}

uint8_t note(int n) {
  return static_cast<uint8_t>(n);
}

}  // namespace

VoicedChord voiceCell(const harmony::ChordCell& cell, int keyOffset) {
  VoicedChord v{};
  if (cell.root < 1 || cell.root > 12) return v;
  const int rootClass = pitchClass(cell.root - 1 + keyOffset);
  const int r = 60 + rootClass;
  v[kRootNote] = note(r);

  switch (cell.third) {
    case 0:
      v[kThirdNote] = note(r + 4);
      break;
    case 1:
      v[kThirdNote] = note(r + 3);
      break;
    case 2:
      v[kThirdNote] = note(r + 5);
      break;
    case 3:
      v[kThirdNote] = note(r + 3);
      v[kFifthNote] = note(r + 6);
      v[kSeventhNote] = note(r + 9);
      break;
    case 4:
      v[kThirdNote] = note(r + 4);
      v[kFifthNote] = note(r + 8);
      break;
    default:
      break;
  }

  // Diminished and augmented chords have fixed upper notes; the cell's
  // fifth to thirteenth are not heard.
  if (cell.third != 3 && cell.third != 4) {
    switch (cell.fifth) {
      case 0:
        v[kFifthNote] = note(r + 7);
        break;
      case 1:
        v[kFifthNote] = note(r + 6);
        break;
      case 2:
        v[kFifthNote] = note(r + 8);
        break;
      default:
        break;
    }
    switch (cell.seventh) {
      case 1:
        v[kSeventhNote] = note(r + 10);
        break;
      case 2:
        v[kSeventhNote] = note(r + 11);
        break;
      case 3:
        v[kSeventhNote] = note(r + 9);
        break;
      default:
        break;
    }
    switch (cell.ninth) {
      case 1:
        v[kNinthNote] = note(r + 14);
        break;
      case 2:
        v[kNinthNote] = note(r + 13);
        break;
      case 3:
        v[kNinthNote] = note(r + 15);
        break;
      default:
        break;
    }
    switch (cell.eleventh) {
      case 1:
        v[kEleventhNote] = note(r + 17);
        break;
      case 2:
        v[kEleventhNote] = note(r + 18);
        break;
      default:
        break;
    }
    switch (cell.thirteenth) {
      case 1:
        v[kThirteenthNote] = note(r + 21);
        break;
      case 2:
        v[kThirteenthNote] = note(r + 20);
        break;
      default:
        break;
    }
  }

  // The bass sits 1..12 semitones below the root note in both kinds of song,
  // so a slash chord never turns upside down when a relative root wraps past
  // the octave.
  if (cell.bass >= 1 && cell.bass <= 12) {
    int below = pitchClass(rootClass - (cell.bass - 1 + keyOffset));
    if (below == 0) below = 12;
    v[kBassNote] = note(r - below);
  }
  return v;
}

bool VoiceChart(const song::Song& song, VoicedChart& voiced, BarTicks& bar) {
  const auto& cells = song.chart.cells;
  const int first = std::max(0, (song.settings.playFrom - 1) * 4);
  const int last = std::min(song::kCells - 1, song.settings.playTo * 4 - 1);
  bool anyChord = false;
  for (int i = first; i <= last; ++i) {
    if (cells[static_cast<size_t>(i)].root != 0) {
      anyChord = true;
      break;
    }
  }
  if (!anyChord) return false;

  const int keyOffset = song.settings.relative ? song.settings.key : 0;
  VoicedChord carried{};
  for (int i = 0; i < song::kCells; ++i) {
    const auto& cell = cells[static_cast<size_t>(i)];
    if (cell.root != 0) carried = voiceCell(cell, keyOffset);
    voiced.chords[static_cast<size_t>(i)] = carried;
  }
  for (auto& t : bar) t.step = 0;
  return true;
}

void PrepareBar(BarTicks& bar, const VoicedChart& voiced, const PlayOrder& order, int orderPos,
                const patterns::BackingPattern& pattern) {
  PrepareBar(bar, voiced, voiced, order, orderPos, pattern);
}

void PrepareBar(BarTicks& bar, const VoicedChart& voiced, const VoicedChart& voicedAhead,
                const PlayOrder& order, int orderPos, const patterns::BackingPattern& pattern) {
  const bool ahead = pattern.halfBeatAhead;
  for (int i = 0; i < kTicksPerBar; ++i) {
    auto& t = bar[static_cast<size_t>(i)];
    t.step = 0;
    int pos = orderPos;
    int beat = i / kTicksPerBeat;
    if (ahead) {
      pos += (i + 6) / kTicksPerBar;
      beat = ((i + 6) % kTicksPerBar) / kTicksPerBeat;
    }
    const uint8_t e = order.at(pos);
    if (!isBar(e)) continue;
    const VoicedChart& from = pos == orderPos ? voiced : voicedAhead;
    const auto& chord = from.chords[static_cast<size_t>(e * 4 + beat)];
    if (chord[kRootNote] == 0) continue;
    const uint8_t s = pattern.steps[static_cast<size_t>((e % 2) * kTicksPerBar + i)];
    if (s >= 1 && s <= 127) t.chord = chord;
    t.step = s;
  }
}

}  // namespace kov::playback
